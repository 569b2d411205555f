#include "platform/Theme.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QPalette>
#include <QWidget>

#include <array>
#include <cmath>

#include "platform/SessionBus.h"

namespace bedwise::platform {
namespace {

// One night colour and what it becomes: day, night in high contrast, day in high contrast.
struct Swatch {
  const char* night;
  std::array<const char*, 3> other;
};

// Roles, by the night colour: backgrounds, lines, texts, accents. Texts stay at least 4.5:1 on
// the backgrounds they are used on, 7:1 in high contrast.
constexpr Swatch kSwatches[] = {
    // backgrounds
    {"#0b1530", {"#f4f6fb", "#000000", "#ffffff"}},  // window
    // The sleep view stays dark in every design: a screen at bedtime gives off little light.
    {"#060c1f", {"#060c1f", "#000000", "#000000"}},  // sleep view
    {"#141d40", {"#141d40", "#000000", "#000000"}},  // the sleep view's button
    {"#0f1b3d", {"#eceff7", "#000000", "#ffffff"}},  // tables, tab bar
    {"#13214a", {"#ffffff", "#000000", "#ffffff"}},  // cards, inputs
    {"#1b2d5e", {"#e2e8f6", "#000000", "#ffffff"}},  // buttons
    {"#111c3d", {"#eef1f6", "#000000", "#ffffff"}},  // disabled buttons
    {"#16234a", {"#e3e8f5", "#262626", "#e0e0e0"}},  // hover, focus
    {"#22397a", {"#d2dcf4", "#262626", "#e0e0e0"}},  // hover on buttons, selection
    {"#3a2f12", {"#fff3cf", "#000000", "#ffffff"}},  // the missed-notifications banner
    {"#3d1c22", {"#fde8eb", "#000000", "#ffffff"}},  // the record-service banner
    // lines
    {"#1f2f5f", {"#d3daec", "#ffffff", "#000000"}},
    {"#2a3d73", {"#c1cae4", "#ffffff", "#000000"}},
    {"#3d5499", {"#8e9dc9", "#ffffff", "#000000"}},
    {"#6b5720", {"#c9a23c", "#ffd700", "#000000"}},
    {"#7a3440", {"#d98c99", "#ffffff", "#000000"}},
    {"#2b3766", {"#2b3766", "#a0a0a0", "#a0a0a0"}},  // the sleep view's button
    // texts
    {"#e6ecff", {"#172140", "#ffffff", "#000000"}},
    {"#c5cfee", {"#2b375b", "#ffffff", "#000000"}},
    {"#9aa8cf", {"#48557d", "#ffffff", "#000000"}},
    {"#8c9bc8", {"#505d86", "#ffffff", "#000000"}},
    {"#6b7aa6", {"#6f7a9c", "#bfbfbf", "#404040"}},  // disabled
    {"#55648f", {"#7c86a4", "#bfbfbf", "#404040"}},  // disabled
    {"#ffffff", {"#ffffff", "#ffffff", "#ffffff"}},  // on accent fills
    {"#ffc9d0", {"#7a1f2e", "#ffffff", "#000000"}},  // on the record-service banner
    // the sleep view's dim texts: readable, far from white, the same in the day design
    {"#8d97bd", {"#8d97bd", "#b0b0b0", "#b0b0b0"}},  // its clock and button
    {"#a38c50", {"#a38c50", "#c8a84a", "#c8a84a"}},  // the countdown (a dimmed moon colour)
    {"#6f7ba3", {"#6f7ba3", "#a0a0a0", "#a0a0a0"}},  // its caption
    // accents
    {"#7fb2ff", {"#2556c4", "#ffff00", "#0000c0"}},
    {"#5b8def", {"#2f63d8", "#ffff00", "#0000c0"}},
    {"#3d6fe0", {"#2a58c2", "#1c3fa8", "#0000c0"}},
    {"#f5d67b", {"#845600", "#ffd700", "#5c3b00"}},  // the moon: figures and knobs
    {"#ffb25b", {"#a65200", "#ffb000", "#7a3300"}},  // the sun
    {"#7fe0a8", {"#17754a", "#66ff99", "#00572d"}},  // "on"
};

const QHash<QString, std::array<QColor, 3>>& swatchTable() {
  static const auto table = [] {
    QHash<QString, std::array<QColor, 3>> t;
    for (const Swatch& s : kSwatches)
      t.insert(QString::fromLatin1(s.night), {QColor(QLatin1String(s.other[0])), QColor(QLatin1String(s.other[1])),
                                              QColor(QLatin1String(s.other[2]))});
    return t;
  }();
  return table;
}

int columnOf(ThemeKind kind) {
  switch (kind) {
    case ThemeKind::Day: return 0;
    case ThemeKind::NightContrast: return 1;
    case ThemeKind::DayContrast: return 2;
    case ThemeKind::Night: break;
  }
  return -1;
}

// The style sheet a widget was given, in the night design, and what the theme made of it.
constexpr const char* kOwnStyleSheet = "bedwiseOwnStyleSheet";
constexpr const char* kThemedStyleSheet = "bedwiseThemedStyleSheet";

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
constexpr int kPortalTimeoutMs = 250;

// Settings.Read, sent without waiting for its answer.
QDBusPendingCall askPortal(const QDBusConnection& bus, const QString& group, const QString& key) {
  QDBusMessage call =
      QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("Read"));
  call << group << key;
  return bus.asyncCall(call, kPortalTimeoutMs);
}

// Its answer, a variant holding the value's variant; none when there is no such setting, no portal
// or no answer in time.
std::optional<uint> portalNumber(QDBusPendingCall pending) {
  pending.waitForFinished();
  const QDBusMessage reply = pending.reply();
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  QVariant v = reply.arguments().constFirst();
  while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
    v = v.value<QDBusVariant>().variant();
  bool ok = false;
  const uint n = v.toUInt(&ok);
  if (ok) return n;
  if (v.userType() == QMetaType::Bool) return v.toBool() ? 1u : 0u;
  return std::nullopt;
}

void applyColourScheme(DesktopAppearance& a, uint scheme) {
  if (scheme == 1)
    a.prefersDark = true;
  else if (scheme == 2)
    a.prefersDark = false;
  else
    a.prefersDark.reset();
}

}  // namespace

std::optional<ThemeKind> themeKindNamed(const QString& name) {
  const QString n = name.trimmed().toLower();
  if (n == QLatin1String("night")) return ThemeKind::Night;
  if (n == QLatin1String("day")) return ThemeKind::Day;
  if (n == QLatin1String("night-contrast")) return ThemeKind::NightContrast;
  if (n == QLatin1String("day-contrast")) return ThemeKind::DayContrast;
  return std::nullopt;
}

QString themeKindName(ThemeKind kind) {
  switch (kind) {
    case ThemeKind::Night: return QStringLiteral("night");
    case ThemeKind::Day: return QStringLiteral("day");
    case ThemeKind::NightContrast: return QStringLiteral("night-contrast");
    case ThemeKind::DayContrast: return QStringLiteral("day-contrast");
  }
  return {};
}

bool isDark(ThemeKind kind) { return kind == ThemeKind::Night || kind == ThemeKind::NightContrast; }

double fontPointSize(const QFont& font) {
  if (font.pointSizeF() > 0) return font.pointSizeF();
  if (font.pixelSize() > 0) return font.pixelSize() * 72.0 / 96.0;
  return kDesignFontPt;
}

const QStringList& nightColours() {
  static const QStringList list = [] {
    QStringList l;
    for (const Swatch& s : kSwatches) l << QString::fromLatin1(s.night);
    return l;
  }();
  return list;
}

QColor themedColour(const QColor& night, ThemeKind kind) {
  const int column = columnOf(kind);
  if (column < 0) return night;
  const auto it = swatchTable().constFind(night.name(QColor::HexRgb));
  return it == swatchTable().constEnd() ? night : (*it)[static_cast<std::size_t>(column)];
}

QString bundledStyleSheet() {
  QFile file(QStringLiteral(":/theme/theme.qss"));
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString themedStyleSheet(const QString& nightStyleSheet, ThemeKind kind, double fontPt) {
  // One pass, left to right: a colour "#rrggbb" and a size "12pt" or "10.5pt", each ending at a word
  // boundary, are replaced; everything else is copied, and nothing replaced is looked at again.
  // Written out rather than with regular expressions: every screen's style sheet goes through here
  // while the first frame is being made.
  const double scale = fontPt > 0 ? fontPt / kDesignFontPt : 1.0;
  const QStringView in(nightStyleSheet);
  const qsizetype n = in.size();
  const auto isDigit = [&](qsizetype i) { return i < n && in[i] >= u'0' && in[i] <= u'9'; };
  const auto isHex = [&](qsizetype i) {
    if (i >= n) return false;
    const char16_t c = in[i].unicode();
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
  };
  const auto endsWord = [&](qsizetype i) {
    if (i >= n) return true;
    const char16_t c = in[i].unicode();
    return !((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_');
  };
  const auto ptAt = [&](qsizetype i) { return i + 1 < n && in[i] == u'p' && in[i + 1] == u't' && endsWord(i + 2); };

  QString out;
  out.reserve(n);
  qsizetype copied = 0;  // in[copied, i) is still to be copied
  qsizetype i = 0;
  while (i < n) {
    if (in[i] == u'#') {
      qsizetype j = i + 1;
      while (j < i + 7 && isHex(j)) ++j;
      if (j == i + 7 && endsWord(j)) {
        out += in.mid(copied, i - copied);
        out += themedColour(QColor(in.mid(i, 7)), kind).name(QColor::HexRgb);
        i = copied = j;
        continue;
      }
    } else if (isDigit(i)) {
      qsizetype j = i;
      while (isDigit(j)) ++j;
      qsizetype end = -1;
      if (j < n && in[j] == u'.' && isDigit(j + 1)) {
        qsizetype k = j + 1;
        while (isDigit(k)) ++k;
        if (ptAt(k)) end = k;
      }
      if (end < 0 && ptAt(j)) end = j;
      if (end >= 0) {
        out += in.mid(copied, i - copied);
        const double pt = in.mid(i, end - i).toDouble() * scale;
        out += QString::number(std::round(pt * 10.0) / 10.0, 'f', 1) + QStringLiteral("pt");
        i = copied = end + 2;
        continue;
      }
    }
    ++i;
  }
  out += in.mid(copied);
  return out;
}

ThemeKind chooseTheme(const DesktopAppearance& appearance, const QColor& paletteWindow) {
  const bool dark = appearance.prefersDark.value_or(paletteWindow.lightness() < 128);
  if (appearance.highContrast) return dark ? ThemeKind::NightContrast : ThemeKind::DayContrast;
  return dark ? ThemeKind::Night : ThemeKind::Day;
}

ThemeManager::ThemeManager(QString nightStyleSheet, QObject* parent)
    : QObject(parent), nightStyleSheet_(std::move(nightStyleSheet)) {
  desktopFont_ = QApplication::font();
  fontPt_ = fontPointSize(desktopFont_);
  forced_ = themeKindNamed(qEnvironmentVariable("BEDWISE_THEME"));
  qApp->installEventFilter(this);
  current_ = this;
}

ThemeManager::~ThemeManager() {
  if (current_ == this) current_ = nullptr;
  if (qApp) qApp->removeEventFilter(this);
}

void ThemeManager::start() {
  // Without a session bus there is no portal to ask; the palette decides.
  if (!forced_ && sessionBusMayExist()) {
    // The three questions travel together: a slow or silent portal costs one wait, not three.
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusPendingCall scheme = askPortal(bus, kAppearance, QStringLiteral("color-scheme"));
    const QDBusPendingCall contrast = askPortal(bus, kAppearance, QStringLiteral("contrast"));
    const QDBusPendingCall gnomeContrast =
        askPortal(bus, QStringLiteral("org.gnome.desktop.a11y.interface"), QStringLiteral("high-contrast"));
    if (auto n = portalNumber(scheme)) applyColourScheme(appearance_, *n);
    appearance_.highContrast = portalNumber(contrast).value_or(0) == 1 || portalNumber(gnomeContrast).value_or(0) == 1;
    bus.connect(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("SettingChanged"), this,
                SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
  }
  apply(forced_.value_or(chooseTheme(appearance_, QApplication::palette().color(QPalette::Window))));
}

void ThemeManager::setAppearance(const DesktopAppearance& appearance) {
  appearance_ = appearance;
  reconsider();
}

void ThemeManager::reconsider() {
  if (forced_) return;
  const ThemeKind next = chooseTheme(appearance_, QApplication::palette().color(QPalette::Window));
  if (next != kind_) apply(next);
}

void ThemeManager::onPortalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
  bool ok = false;
  const uint n = value.variant().toUInt(&ok);
  if (group == kAppearance && key == QLatin1String("color-scheme")) {
    applyColourScheme(appearance_, ok ? n : 0);
  } else if ((group == kAppearance && key == QLatin1String("contrast")) ||
             (group == QLatin1String("org.gnome.desktop.a11y.interface") && key == QLatin1String("high-contrast"))) {
    appearance_.highContrast = value.variant().toBool() || (ok && n == 1);
  } else {
    return;
  }
  reconsider();
}

void ThemeManager::apply(ThemeKind kind) {
  kind_ = kind;
  applying_ = true;
  qApp->setStyleSheet(themedStyleSheet(nightStyleSheet_, kind_, fontPt_));
  restyleAll();
  applying_ = false;
  emit themeChanged(kind_);
}

void ThemeManager::restyle(QWidget* widget) const {
  const QString current = widget->styleSheet();
  QString own = widget->property(kOwnStyleSheet).toString();
  // A style sheet set since the last theming is the widget's own, new one.
  if (current != widget->property(kThemedStyleSheet).toString()) own = current;
  if (own.isEmpty()) return;
  const QString themed = themedStyleSheet(own, kind_, fontPt_);
  widget->setProperty(kOwnStyleSheet, own);
  widget->setProperty(kThemedStyleSheet, themed);
  if (current != themed) widget->setStyleSheet(themed);
}

void setThemedStyleSheet(QWidget* widget, const QString& nightStyleSheet) {
  ThemeManager* theme = ThemeManager::current();
  if (!theme) {
    widget->setStyleSheet(nightStyleSheet);
    return;
  }
  const QString themed = themedStyleSheet(nightStyleSheet, theme->kind(), theme->fontPt());
  widget->setProperty(kOwnStyleSheet, nightStyleSheet);
  widget->setProperty(kThemedStyleSheet, themed);
  widget->setStyleSheet(themed);
}

void ThemeManager::restyleAll() {
  for (QWidget* w : QApplication::allWidgets()) restyle(w);
}

bool ThemeManager::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Polish:
      // A widget about to be shown for the first time: its own style sheet gets the theme.
      if (watched->isWidgetType()) restyle(static_cast<QWidget*>(watched));
      break;
    case QEvent::ApplicationFontChange:
      if (!applying_ && watched == qApp && QApplication::font() != desktopFont_) {
        desktopFont_ = QApplication::font();
        fontPt_ = fontPointSize(desktopFont_);
        apply(kind_);
      }
      break;
    case QEvent::ApplicationPaletteChange:
      if (!applying_ && watched == qApp && !appearance_.prefersDark) reconsider();
      break;
    default: break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace bedwise::platform
