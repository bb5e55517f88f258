/*
 * Saves and restores a work::SearchPlan in the "search" group of the shared settings file. Line
 * choices are written as text such as "19200 8E1" joined by ", ", and read back through
 * PlanLineOf, which reverses the letter and stop-bit mappings. Loading rejects the whole plan when
 * the range, the probe time or any line entry fails to parse or fails its checks.
 */
#include "ui/SearchPlanStore.h"

#include "ui/SettingsFile.h"

#include <QStringList>

namespace zor::ui {

namespace {

// Line settings as "19200 8E1", the way the technicians write them.
QChar PlanParityLetter(TParity parity)
{
    switch (parity) {
    case TParity::pNone:
        return 'N';
    case TParity::pOdd:
        return 'O';
    case TParity::pEven:
        return 'E';
    case TParity::pMark:
        return 'M';
    case TParity::pSpace:
        return 'S';
    }
    // Reached only for a value outside the named enumerators.
    return 'E';
}

std::optional<TParity> PlanParityOf(QChar letter)
{
    // Finds the parity by trying every one against its letter. The match is case-sensitive, so "e"
    // is not accepted.
    for (const TParity p : { TParity::pNone, TParity::pOdd, TParity::pEven, TParity::pMark, TParity::pSpace })
        if (PlanParityLetter(p) == letter)
            return p;
    return std::nullopt;
}

QString PlanStopText(TStopBits stop)
{
    switch (stop) {
    case TStopBits::sb1:
        return "1";
    case TStopBits::sb1HALF:
        return "1.5";
    case TStopBits::sb2:
        return "2";
    }
    return "1";
}

std::optional<TStopBits> PlanStopOf(const QString& text)
{
    for (const TStopBits s : { TStopBits::sb1, TStopBits::sb1HALF, TStopBits::sb2 })
        if (PlanStopText(s) == text)
            return s;
    return std::nullopt;
}

QString PlanLineText(const work::LineChoice& line)
{
    // Example: 9600 baud, odd parity and 1.5 stop bits give "9600 8O1.5". The data bits are always
    // written as 8.
    return QString("%1 8%2%3").arg(line.baud).arg(PlanParityLetter(line.parity)).arg(PlanStopText(line.stopBits));
}

std::optional<work::LineChoice> PlanLineOf(const QString& text)
{
    const QStringList parts = text.split(' ');
    bool number = false;
    // Needs exactly one space, and a second part that starts with '8' followed by at least a
    // parity letter and a stop text.
    if (parts.size() != 2 || parts[1].size() < 3 || !parts[1].startsWith('8'))
        return std::nullopt;
    const uint baud = parts[0].toUInt(&number);
    const auto parity = PlanParityOf(parts[1][1]);
    const auto stop = PlanStopOf(parts[1].mid(2));
    // A rate of zero, or a rate that is not a number, rejects the entry: "0 8N1" gives nullopt.
    if (!number || baud == 0 || !parity || !stop)
        return std::nullopt;
    return work::LineChoice { baud, *parity, *stop };
}

} // namespace

void StoreSearchPlan(const work::SearchPlan& plan)
{
    QSettings s = SettingsFile();
    s.beginGroup("search");
    s.setValue("first", plan.first);
    s.setValue("last", plan.last);
    s.setValue("probeMs", plan.probeMs);
    QStringList lines;
    for (const work::LineChoice& line : plan.lines)
        lines << PlanLineText(line);
    s.setValue("lines", lines.join(", "));
}

std::optional<work::SearchPlan> LoadSearchPlan()
{
    QSettings s = SettingsFile();
    s.beginGroup("search");
    if (!s.contains("first"))
        return std::nullopt;
    const uint first = s.value("first").toUInt();
    const uint last = s.value("last").toUInt();
    const uint probeMs = s.value("probeMs").toUInt();
    // Applies the dialog's limits: addresses 1..247 with first not above last, and at most 1000 ms
    // per address. A probeMs of 0 passes and means the standard step.
    if (first < 1 || first > last || last > 247 || probeMs > 1000)
        return std::nullopt;
    work::SearchPlan plan { static_cast<uint8_t>(first), static_cast<uint8_t>(last), probeMs, {} };
    // An empty "lines" value yields no entries, which gives a plan without a sweep.
    for (const QString& text : s.value("lines").toString().split(", ", Qt::SkipEmptyParts)) {
        const std::optional<work::LineChoice> line = PlanLineOf(text);
        // One unreadable entry rejects the whole plan.
        if (!line)
            return std::nullopt;
        plan.lines.push_back(*line);
    }
    return plan;
}

} // namespace zor::ui
