/*
 * Keeps one replaceable error sink in a function-local static and sends reports to it. Reports
 * fall back to Qt's warning log when no sink is set or when the sink throws. Guarded turns any
 * escaping exception into such a report.
 */
#include "ui/ErrorReport.h"

#include <QtGlobal>

#include <exception>

namespace zor::ui {

namespace {

std::function<void(const std::string&)>& reporter()
{
    static std::function<void(const std::string&)> fn;
    return fn;
}

} // namespace

void Report(const std::string& text)
{
    if (reporter()) {
        try {
            reporter()(text);
            return;
        } catch (...) {
            // The report itself failed: the log is all that is left.
        }
    }
    // "%s" stops a percent sign in text from being read as a format directive.
    qWarning("%s", text.c_str());
}

void SetErrorReporter(std::function<void(const std::string&)> fn)
{
    reporter() = std::move(fn);
}

void Guarded(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        Report(e.what());
    } catch (...) {
        Report("Неизвестная ошибка");
    }
}

} // namespace zor::ui
