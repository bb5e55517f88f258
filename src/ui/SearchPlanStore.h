#pragma once
// "Параметры поиска..." kept across runs in the tool's settings file: the
// address range, the fast search's time per address and the line settings
// to try. Not with --demo.

#include "work/SearchPlan.h"

#include <optional>

namespace zor::ui {

void StoreSearchPlan(const work::SearchPlan& plan);
// Nothing before the first run that set any, or when what is kept is not
// a plan the window could have set.
std::optional<work::SearchPlan> LoadSearchPlan();

} // namespace zor::ui
