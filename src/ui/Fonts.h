#pragma once
// The faces the windows and the documents name: ones every machine of the
// platform has, with Cyrillic, so that no caption is drawn in a face of
// other widths and cut. The Debian package depends on the packages of the
// Linux faces (scripts/window-fonts.sh reads them here).

#include <QFont>

namespace zor::ui {

#ifdef Q_OS_WIN
// Windows's own face at its own size; its narrow cut is drawn narrower by
// the font engine, there being no condensed face on every machine.
inline constexpr char kUiFace[] = "Segoe UI";
inline constexpr int kUiPoints = 9;
inline constexpr char kNarrowFace[] = "Segoe UI";
inline constexpr char kMonoFace[] = "Consolas";
inline constexpr char kDocumentFace[] = "Arial";
#else
// The windows are laid out for a small sans-serif face of 8 points.
inline constexpr char kUiFace[] = "DejaVu Sans";
inline constexpr int kUiPoints = 8;
inline constexpr char kNarrowFace[] = "DejaVu Sans Condensed";
inline constexpr char kMonoFace[] = "DejaVu Sans Mono";
inline constexpr char kDocumentFace[] = "DejaVu Sans";
#endif

// The narrow cut of base's face, for the button bar and the overview.
inline QFont NarrowFont(const QFont& base)
{
    QFont narrow = base;
    narrow.setFamily(kNarrowFace);
#ifdef Q_OS_WIN
    narrow.setStretch(QFont::SemiCondensed);
#endif
    return narrow;
}

} // namespace zor::ui
