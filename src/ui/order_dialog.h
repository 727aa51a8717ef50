// The path order dialog (32802) as a Qt dialog over its core model: the two lists, the moves and
// the layer buttons. Every action goes to the model and the lists are shown again from it.
#pragma once

#include "dialogs.h"

class QListWidget;

namespace pv {
class COrder;
}

namespace pv::ui {

class OrderDialog : public ModelDialog {
    Q_OBJECT
public:
    OrderDialog(COrder& model, const Ui& ui, QWidget* parent);

    QListWidget* beforeList() const { return before_; }
    QListWidget* afterList() const { return after_; }

protected:
    void writeBack() override {}

private:
    // Shows the model's lists and selections.
    void showLists();
    void act(void (COrder::*op)());

    COrder& order_;
    QListWidget* before_;
    QListWidget* after_;
    bool showing_ = false;
};

}  // namespace pv::ui
