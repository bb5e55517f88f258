// Readings that are old. A read cycle whose answer has not come when the
// next tick is due is missed; from the second missed cycle in a row the
// panel is marked (greyed, the caption says the device does not answer) and
// the log says so once. The next panel block from the device clears the
// mark; the gas answer of a cycle alone does not.

#include "logs/ExchangeLog.h"
#include "work/PeriodicReading.h"

namespace zor::work {

void PeriodicReading::CountCycle(bool missed)
{
    if (!missed) {
        missedCycles_ = 0;
        return;
    }
    forms::TreeNode* node = window_.SelNode();
    const uint8_t address = window_.SelAddr();
    if (const TDevice* device = node ? m_.devices.at(address) : nullptr)
        m_.trend.Missed(device->Serial, loop_.tickCount());
    if (++missedCycles_ < 2 || !node)
        return;
    // The tick has just written the device's name into the caption, when
    // the panel shows its values.
    if (window_.PanelRead())
        m_.panel.DevPanel.setText(node->text() + "  -  Нет ответа, показания устарели");
    m_.panel.NoAnswer.setOn(true);
    // Told once a run of misses, also when a lost port had marked the panel.
    if (silenceTold_)
        return;
    silenceTold_ = true;
    m_.log.Add("Прибор:" + std::to_string(address) + " не отвечает, показания устарели");
    // What the line has done with its requests tells a dead detector from a
    // slow one or a noisy line.
    const std::string link = bus::FiguresText(line_.Exchange().Figures(address));
    if (!link.empty())
        m_.log.Add("Связь с прибором " + std::to_string(address) + ": " + link);
}

void PeriodicReading::AnswerCame(uint8_t address)
{
    if (!window_.SelNode() || address != window_.SelAddr())
        return;
    missedCycles_ = 0;
    silenceTold_ = false;
    // The block's decoding has written the caption afresh.
    m_.panel.NoAnswer.setOn(false);
}

} // namespace zor::work
