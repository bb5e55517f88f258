#pragma once
// The table of what differs between a detector's settings and a file's or
// the journal's: what is compared, the detectors if they are not one, the
// settings that differ in the panel's units, the outcome in words and what
// is to be said; when it asks (a restore), "Да" writes and "Нет", the
// default, does not.

#include "app/ConfigCommands.h"

#include <QDialog>

namespace zor::ui {

class DifferencesWindow : public QDialog {
    Q_OBJECT
public:
    DifferencesWindow(const DifferencesView& view, QWidget* parent);
};

} // namespace zor::ui
