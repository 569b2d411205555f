#pragma once
// Bedwise's look on any desktop. The style sheets (the application's and the screens' own) are
// written once, in the night design's colours and in point sizes for an 11 pt desktop font. A theme
// turns them into what is shown: the night design for dark desktops, the day design (the same
// design in light colours) for light ones, each also in high contrast, and every point size scaled
// to the desktop's own font size.
#include <QColor>
#include <QDBusVariant>
#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace bedwise::platform {

enum class ThemeKind { Night, Day, NightContrast, DayContrast };

// "night", "day", "night-contrast", "day-contrast"; none for anything else.
std::optional<ThemeKind> themeKindNamed(const QString& name);
QString themeKindName(ThemeKind kind);
bool isDark(ThemeKind kind);

// The font size the style sheets are written for.
constexpr double kDesignFontPt = 11.0;

// The desktop's font size in points (a pixel-sized font counted at 96 dpi).
double fontPointSize(const QFont& font);

// The night design's colours, lower-case "#rrggbb".
const QStringList& nightColours();
// What a night colour becomes in a theme; a colour the theme does not know stays as it is.
QColor themedColour(const QColor& night, ThemeKind kind);

// The application's style sheet as bundled (":/theme/theme.qss"), in the night design; empty when
// the resources are not part of the program.
QString bundledStyleSheet();

// The style sheet for a theme: every known "#rrggbb" replaced by its themed colour and every
// "<n>pt" scaled by fontPt / kDesignFontPt.
QString themedStyleSheet(const QString& nightStyleSheet, ThemeKind kind, double fontPt);

// The colour scheme the desktop asks for, as the freedesktop settings portal names it
// (org.freedesktop.appearance color-scheme: 1 dark, 2 light, 0 or absent no preference;
// contrast: 1 high).
struct DesktopAppearance {
  std::optional<bool> prefersDark;  // none: the desktop states no preference
  bool highContrast = false;
};

// Theme for what the desktop asks for; with no stated preference the palette's window colour
// decides (a dark window: the night design).
ThemeKind chooseTheme(const DesktopAppearance& appearance, const QColor& paletteWindow);

// Applies a theme to the whole application and keeps it applied: to widgets made later (their
// own style sheets are themed when they are first shown), to a new desktop font, and to the
// desktop's changes of colour scheme, read from the settings portal on the session bus.
// BEDWISE_THEME (night, day, night-contrast, day-contrast) overrides the desktop.
class ThemeManager : public QObject {
  Q_OBJECT

 public:
  // nightStyleSheet: the application's style sheet, in the night design.
  explicit ThemeManager(QString nightStyleSheet, QObject* parent = nullptr);
  ~ThemeManager() override;

  // The manager of the running application, if one was made.
  static ThemeManager* current() { return current_; }

  ThemeKind kind() const { return kind_; }
  double fontPt() const { return fontPt_; }

  // Reads the desktop's appearance (a short blocking call to the portal, bounded by a timeout),
  // listens for its changes, and applies the theme.
  void start();

  // Applies a theme now, whatever the desktop says (tests, BEDWISE_THEME).
  void apply(ThemeKind kind);
  // Takes a new desktop appearance, as the portal reports it.
  void setAppearance(const DesktopAppearance& appearance);

 signals:
  void themeChanged(bedwise::platform::ThemeKind kind);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void onPortalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

 private:
  void restyle(QWidget* widget) const;
  void restyleAll();
  void reconsider();

  QString nightStyleSheet_;
  ThemeKind kind_ = ThemeKind::Night;
  std::optional<ThemeKind> forced_;
  DesktopAppearance appearance_;
  QFont desktopFont_;
  double fontPt_ = kDesignFontPt;
  bool applying_ = false;
  static inline ThemeManager* current_ = nullptr;
};

// Gives a widget its own style sheet, written in the night design, in the theme now applied. The
// same happens to a style sheet set with setStyleSheet when the widget is first shown, but a second
// style sheet then makes Qt style all of the widget's children twice.
void setThemedStyleSheet(QWidget* widget, const QString& nightStyleSheet);

}  // namespace bedwise::platform
