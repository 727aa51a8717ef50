// Text between the core's UTF-8 strings and Qt, and input widgets named after their control
// number ("edit1063", "combo1080", "radio1089"), which is how tests and the dialogs find them.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QString>
#include <string>

namespace pv::ui {

inline QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

inline QString qs(const char* s) {
    return QString::fromUtf8(s);
}

inline std::string ss(const QString& s) {
    return s.toStdString();
}

inline QLineEdit* numberedEdit(int control, const std::string& text) {
    auto* e = new QLineEdit(qs(text));
    e->setObjectName(QStringLiteral("edit%1").arg(control));
    return e;
}

inline QComboBox* numberedList(int control) {
    auto* c = new QComboBox;
    c->setObjectName(QStringLiteral("combo%1").arg(control));
    return c;
}

inline QRadioButton* numberedRadio(int control, const QString& text) {
    auto* r = new QRadioButton(text);
    r->setObjectName(QStringLiteral("radio%1").arg(control));
    return r;
}

}  // namespace pv::ui
