#include "bus/BusExchange.h"

#include "device/Registers.h"

#include <algorithm>

namespace zor::bus {

uint16_t BusRequest::First() const
{
    return data.size() >= 2 ? FrameWord(data.data()) : 0;
}

uint16_t BusRequest::Count() const
{
    if (function == FnWriteRegister)
        return 1;
    return data.size() >= 4 ? FrameWord(data.data() + 2) : 0;
}

void BusExchange::Sent(BusRequest request)
{
    // An overview turn given up is still known for its own while other
    // detectors are asked (a slow detector's answer reaches its row); once
    // its detector is asked again, an answer from it is the new request's.
    // Any other request given up is known only until the next goes out.
    if (givenUp_ && (givenUp_->address == request.address || givenUp_->asker != Asker::Overview))
        givenUp_.reset();
    GiveUp();
    ++txCount_;
    ++figures_[request.address].requests;
    lastAddress_ = request.address;
    outstanding_ = std::move(request);
}

void BusExchange::GiveUp()
{
    if (!outstanding_)
        return;
    ++figures_[outstanding_->address].unanswered;
    givenUp_ = std::move(outstanding_);
    outstanding_.reset();
}

void BusExchange::Abandon()
{
    if (!outstanding_)
        return;
    givenUp_ = std::move(outstanding_);
    outstanding_.reset();
}

void BusExchange::NewPort()
{
    echoSeen_ = false;
    echoFound_ = false;
    GiveUp();
    givenUp_.reset();
    lastAddress_.reset();
}

void BusExchange::TakenLate()
{
    if (!answers_)
        return;
    LinkFigures& f = figures_[answers_->address];
    if (f.late > 0)
        --f.late;
    // Replaced before its answer, it was counted as unanswered.
    if (f.unanswered > 0)
        --f.unanswered;
    ++f.answers;
    f.totalMs += f.lastMs;
}

void BusExchange::Garbled(size_t bytes)
{
    if (lastAddress_)
        figures_[*lastAddress_].garbled += static_cast<uint32_t>(bytes);
}

FrameVerdict BusExchange::Check(const uint8_t* frame, uint16_t size, uint32_t now)
{
    ++rxCount_;
    answers_.reset();
    // Too short to name its sender.
    if (size < 2)
        return FrameVerdict::Unasked;
    if (!outstanding_)
        return Stray(frame, size, now, FrameVerdict::Unasked);
    BusRequest& r = *outstanding_;
    if (IsEcho(r, frame, size, now)) {
        Count(r.address, FrameVerdict::Echo);
        return FrameVerdict::Echo;
    }
    // The copy of a request replaced before its echo was taken in is that
    // echo still, never the replaced request's answer.
    if (givenUp_ && IsEcho(*givenUp_, frame, size, now)) {
        Count(givenUp_->address, FrameVerdict::Echo);
        return FrameVerdict::Echo;
    }
    const FrameVerdict v = Match(r, frame, size);
    if (!Taken(v)) {
        // Counted for the detector asked: it is the one whose answer did not
        // come as asked.
        const FrameVerdict stray = Stray(frame, size, now, v);
        if (!answers_)
            Count(r.address, v);
        return stray;
    }
    Count(r.address, v);
    LinkFigures& f = figures_[r.address];
    f.lastMs = now - r.sentAt;
    f.largestMs = std::max(f.largestMs, f.lastMs);
    f.totalMs += f.lastMs;
    answers_ = std::move(outstanding_);
    outstanding_.reset();
    return v;
}

FrameVerdict BusExchange::Stray(const uint8_t* frame, uint16_t size, uint32_t now, FrameVerdict otherwise)
{
    if (givenUp_ && Taken(Match(*givenUp_, frame, size))) {
        LinkFigures& f = figures_[givenUp_->address];
        ++f.late;
        // How long the detector took counts, as it tells how long to wait.
        f.lastMs = now - givenUp_->sentAt;
        f.largestMs = std::max(f.largestMs, f.lastMs);
        answers_ = std::move(givenUp_);
        givenUp_.reset();
        return FrameVerdict::Late;
    }
    if (otherwise == FrameVerdict::Unasked) {
        // A frame from the address last asked is an answer come after its
        // request was answered or given up.
        const FrameVerdict v = lastAddress_ && frame[0] == *lastAddress_ ? FrameVerdict::Late : FrameVerdict::Unasked;
        Count(frame[0], v);
        return v;
    }
    return otherwise;
}

bool BusExchange::IsEcho(BusRequest& r, const uint8_t* frame, uint16_t size, uint32_t now)
{
    if (echoMode_ == EchoMode::Off || r.echoTaken)
        return false;
    if (size != r.data.size() + 2 || frame[0] != r.address || frame[1] != r.function
        || !std::equal(r.data.begin(), r.data.end(), frame + 2))
        return false;
    if (echoMode_ == EchoMode::Auto && !echoSeen_) {
        // Still finding out: only a copy in the echo's time is taken for it.
        if (now - r.sentAt > r.echoWithinMs)
            return false;
        // A write of one register is answered with its own bytes: its copy
        // is the answer until an echo has been seen on this port. The copy
        // of any other request cannot be its answer.
        if (r.function == FnWriteRegister)
            return false;
        echoFound_ = true;
    }
    // An adapter known to echo returns the copy before any answer; taken in
    // late (a busy machine held the polling back), it is the echo still,
    // never a write's answer from a detector that said nothing.
    echoSeen_ = true;
    r.echoTaken = true;
    return true;
}

FrameVerdict BusExchange::Match(const BusRequest& r, const uint8_t* frame, uint16_t size) const
{
    if (frame[0] != r.address)
        return FrameVerdict::OtherAddress;
    const uint8_t function = frame[1];
    FrameVerdict taken = FrameVerdict::Answer;
    if (function == (r.function | FnException)) {
        if (size != 3)
            return FrameVerdict::Mismatch;
        taken = FrameVerdict::Refusal;
    } else if (function != r.function) {
        return FrameVerdict::Mismatch;
    } else if (function == FnReadHolding || function == FnReadInput) {
        const uint32_t bytes = 2u * r.Count();
        if (size != 3 + bytes || frame[2] != bytes)
            return FrameVerdict::Mismatch;
    } else if (function == FnWriteRegister) {
        if (size != 2 + r.data.size() || !std::equal(r.data.begin(), r.data.end(), frame + 2))
            return FrameVerdict::Mismatch;
    } else if (function == FnWriteRegisters) {
        if (size != 6 || r.data.size() < 4 || !std::equal(r.data.begin(), r.data.begin() + 4, frame + 2))
            return FrameVerdict::Mismatch;
    } else {
        return FrameVerdict::Mismatch;
    }
    return taken;
}

void BusExchange::Count(uint8_t address, FrameVerdict v)
{
    LinkFigures& f = figures_[address];
    switch (v) {
    case FrameVerdict::Answer:
    case FrameVerdict::Refusal:
        ++f.answers;
        break;
    case FrameVerdict::Echo:
        ++f.echoes;
        break;
    case FrameVerdict::OtherAddress:
        ++f.otherAddress;
        break;
    case FrameVerdict::Mismatch:
        ++f.mismatched;
        break;
    case FrameVerdict::Late:
    case FrameVerdict::Unasked:
        ++f.late;
        break;
    }
}

std::string FiguresText(const LinkFigures& f)
{
    if (f.requests == 0)
        return {};
    std::string text = "Запросов " + std::to_string(f.requests) + ", ответов " + std::to_string(f.answers)
        + ", без ответа " + std::to_string(f.unanswered);
    if (f.garbled)
        text += ", искажённых байт " + std::to_string(f.garbled);
    const std::pair<uint32_t, const char*> dropped[] { { f.echoes, "эхо" }, { f.otherAddress, "с чужим адресом" },
        { f.mismatched, "не на запрос" }, { f.late, "опоздавших" } };
    std::string kinds;
    for (const auto& [n, name] : dropped)
        if (n)
            kinds += (kinds.empty() ? "" : ", ") + std::string(name) + " " + std::to_string(n);
    if (!kinds.empty())
        text += "; отброшено: " + kinds;
    if (f.answers)
        text += "; ответ принят через (с опросом порта): последний " + std::to_string(f.lastMs) + " мс, в среднем "
            + std::to_string(f.MeanMs()) + " мс, самое долгое " + std::to_string(f.largestMs) + " мс";
    return text;
}

} // namespace zor::bus
