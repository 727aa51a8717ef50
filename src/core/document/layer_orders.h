// The nearest-neighbour order of a DXF or SVG import's layers, worked out beside the placing.
// Private to the document layer.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <vector>

#include "base/drawing_state.h"
#include "cad/records.h"
#include "document/import.h"
#include "document/model.h"
#include "document/order.h"
#include "platform/tasks/tasks.h"

namespace pv::importdetail {

// Order candidate of a library item. It reads only the item and the ends of its Segs.
OrderCandidate dxfCandidate(const Vect& item);

// The nearest-neighbour order of the layers of a DXF or SVG import. Working it out reads the
// library's items and numbers them in pathFlag, which nothing else reads meanwhile (the importing
// thread widens the extents from the same items), so for a large drawing it runs beside the
// importing thread, which places the figures already chosen; the choices are handed over in
// batches. Two threads share it: one gathers a layer's candidates and builds their search tree
// while the other chooses in the layer before (only the choosing depends on where the layer
// before ended). The choices are the same either way: each layer starts where the one before it
// ended, as the placing does.
class LayerOrders {
public:
    struct Step {
        int index;  // of the item in the layer's ring
        OrderCandidate c;
    };

    explicit LayerOrders(VectGroup* groups, const ImportState& st)
        : x_(st.orderX), y_(st.orderY), passes_(st.orderPasses) {
        std::size_t count = 0;
        forEachMember(groups, [&](VectGroup& g) {
            layers_.emplace_back();
            layers_.back().group = &g;
            for (const Vect* v = g.vects; v && count < detail::orderHelperItems; v = v->next) {
                ++count;
                if (v->next == g.vects) break;
            }
        });
        if (count < detail::orderHelperItems) return;
        // Set before the helpers start: they read it too.
        threaded_ = true;
        if (!chooser_.start([this] {
                for (std::size_t k = 0; k < layers_.size(); ++k)
                    if (!choose(k)) return;
            })) {
            // No second thread: each layer is ordered when it is placed.
            threaded_ = false;
            return;
        }
        if (!preparer_.start([this] {
                for (std::size_t k = 0; k < layers_.size(); ++k)
                    if (!prepare(k, true)) return;
            })) {
            // No third: the chooser prepares each layer itself.
            std::lock_guard<std::mutex> lock(m_);
            alone_ = true;
            ready_.notify_all();
        }
    }
    ~LayerOrders() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
            ready_.notify_all();
        }
        // Their failures were kept for the placing thread (guarded()).
        preparer_ = tasks::Thread();
        chooser_ = tasks::Thread();
    }
    LayerOrders(const LayerOrders&) = delete;
    LayerOrders& operator=(const LayerOrders&) = delete;

    // The items of layer k in ring order; a placed item's entry is to be set to null.
    std::vector<Vect*>& items(std::size_t k) {
        Layer& l = layers_[k];
        if (!threaded_) {
            if (!l.published) {
                prepare(k, false);
                choose(k);
            }
            return l.items;
        }
        std::unique_lock<std::mutex> lock(m_);
        ready_.wait(lock, [&] { return l.published || error_; });
        if (error_) std::rethrow_exception(error_);
        return l.items;
    }

    // The j-th choice of layer k; false when the layer has no more.
    bool step(std::size_t k, std::size_t j, Step& out) {
        Layer& l = layers_[k];
        if (j >= l.seen) {
            if (threaded_) {
                std::unique_lock<std::mutex> lock(m_);
                ready_.wait(lock, [&] { return l.ready > j || l.done || error_; });
                if (error_) std::rethrow_exception(error_);
                l.seen = l.ready;
            } else {
                l.seen = l.ready;
            }
            if (j >= l.seen) return false;
        }
        out = l.steps[j];
        return true;
    }

    // The j-th choice of layer k when it is already known here (no waiting), else null: for
    // fetching the items to come ahead of their turn.
    const Step* ahead(std::size_t k, std::size_t j) const {
        const Layer& l = layers_[k];
        return j < l.seen ? &l.steps[j] : nullptr;
    }

private:
    static constexpr std::size_t kBatch = 1024;

    struct Layer {
        VectGroup* group = nullptr;
        std::vector<Vect*> items;
        std::unique_ptr<NearestOrder> order;  // from preparing to the end of choosing
        std::vector<Step> steps;
        std::size_t ready = 0;  // choices handed over
        std::size_t seen = 0;   // of those, known to the placing thread
        bool published = false, done = false;
    };

    // Runs `body`; false when asked to stop or when it failed (the failure is kept for the
    // placing thread, or thrown on when there are no helpers).
    template <class F>
    bool guarded(F&& body) {
        if (!threaded_) {
            body();
            return true;
        }
        try {
            return body();
        } catch (...) {
            std::lock_guard<std::mutex> lock(m_);
            if (!error_) error_ = std::current_exception();
            ready_.notify_all();
            return false;
        }
    }

    // Gathers the candidates of layer k and builds their tree; the items are then published.
    // On the preparing thread (`waitTurn`) a layer is prepared at most one ahead of the one being
    // chosen in, so that only two trees are held at a time.
    bool prepare(std::size_t k, bool waitTurn) {
        return guarded([&] {
            if (threaded_ && waitTurn) {
                std::unique_lock<std::mutex> lock(m_);
                ready_.wait(lock, [&] { return stop_ || k <= choosing_ + 1; });
                if (stop_) return false;
            }
            Layer& l = layers_[k];
            std::vector<Vect*> items;
            std::vector<OrderCandidate> cands;
            forEachMember(l.group->vects, [&](Vect& item) {
                items.push_back(&item);
                item.pathFlag = static_cast<std::int32_t>(items.size());
                cands.push_back(dxfCandidate(item));
            });
            auto order = std::make_unique<NearestOrder>(std::move(cands));
            std::vector<Step> steps(static_cast<std::size_t>(order->size()));
            if (threaded_) {
                std::lock_guard<std::mutex> lock(m_);
                if (stop_) return false;
                l.items = std::move(items);
                l.order = std::move(order);
                l.steps = std::move(steps);
                l.published = true;
                ready_.notify_all();
            } else {
                l.items = std::move(items);
                l.order = std::move(order);
                l.steps = std::move(steps);
                l.published = true;
            }
            return true;
        });
    }

    // Chooses the figures of layer k one after another, from where the layer before ended.
    bool choose(std::size_t k) {
        return guarded([&] {
            Layer& l = layers_[k];
            if (threaded_) {
                std::unique_lock<std::mutex> lock(m_);
                choosing_ = k;
                ready_.notify_all();
                ready_.wait(lock, [&] { return stop_ || alone_ || l.published || error_; });
                if (stop_ || error_) return false;
                if (!l.published) {
                    // No preparing thread: prepared here.
                    lock.unlock();
                    if (!prepare(k, false)) return false;
                }
            }
            NearestOrder& order = *l.order;
            std::size_t n = 0;
            for (int pass = 0; pass < order.size(); ++pass) {
                const int i = order.choose(x_, y_, passes_ == 0);
                if (i < 0) break;
                const OrderCandidate& c = order.candidate(i);
                l.steps[n++] = {i, c};
                x_ = c.ex;
                y_ = c.ey;
                order.take(i);
                ++passes_;
                if (threaded_ && n % kBatch == 0) {
                    std::lock_guard<std::mutex> lock(m_);
                    if (stop_) return false;
                    l.ready = n;
                    ready_.notify_all();
                }
            }
            // The tree is not needed any more; the placing thread keeps the choices.
            std::unique_ptr<NearestOrder> spent;
            if (threaded_) {
                std::lock_guard<std::mutex> lock(m_);
                spent = std::move(l.order);
                l.ready = n;
                l.done = true;
                ready_.notify_all();
            } else {
                spent = std::move(l.order);
                l.ready = n;
                l.done = true;
            }
            return true;
        });
    }

    double x_, y_;  // end of the last choice
    int passes_;
    std::vector<Layer> layers_;  // sized before the helpers start
    std::mutex m_;
    std::condition_variable ready_;
    bool stop_ = false;
    bool alone_ = false;        // the chooser runs without a preparer
    std::size_t choosing_ = 0;  // layer the chooser is at
    std::exception_ptr error_;
    bool threaded_ = false;  // the layers are ordered by the helpers
    tasks::Thread chooser_, preparer_;
};

}  // namespace pv::importdetail
