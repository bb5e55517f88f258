#pragma once
// A journal record as a certificate on one A4 page in PDF: the detector, the
// operation and its result, the values as found and as left with the
// changed ones marked, the next calibration due after a span, and a line
// for the signature.

#include "journal/JournalRecord.h"
#include "journal/TestCurve.h"

#include <QString>

#include <optional>
#include <string>

namespace zor::ui {

// The certificate's text as HTML; nextDue: "11.06.2027" after a span or a
// function test passed; withCurve: the readings of a function test are
// drawn (the image kCurveImage).
QString CertificateHtml(
    const journal::JournalRecord& record, const std::optional<std::string>& nextDue, bool withCurve = false);
constexpr const char* kCurveImage = "curve.png";
// Writes it to path, with the curve of a function test where given; false
// when the file could not be written.
bool WriteCertificate(const journal::JournalRecord& record, const std::optional<std::string>& nextDue,
    const QString& path, const journal::TestCurve* curve = nullptr);

} // namespace zor::ui
