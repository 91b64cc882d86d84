// Monitors, the resolution adjustment setting and the scaling of panels to the screen.
#include "registry.h"
#include "ui/testing.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <cstdlib>
#include <optional>

namespace tqui {
namespace {

// A value set by SetResolutionAdjustment, which takes precedence over the environment; empty means
// the environment or 0 applies.
std::optional<int> g_adjust;

int adjustmentSetting() {
    if (g_adjust) return *g_adjust;
    // Accepted only as a whole integer from -1 to 1000; "50" gives 50, while "50%" or "2000" give
    // 0.
    if (const char* env = std::getenv("TQUI_RESOLUTION_ADJUST")) {
        char* end = nullptr;
        long v = std::strtol(env, &end, 10);
        if (end != env && *end == '\0' && v >= -1 && v <= 1000) return static_cast<int>(v);
    }
    return 0;
}

// Monitors are numbered from 1 in Qt's screen order; numbers outside the list give null.
QScreen* screenOf(int monitor) {
    const auto screens = QGuiApplication::screens();
    if (monitor < 1 || monitor > screens.size()) return nullptr;
    return screens[monitor - 1];
}

}  // namespace
}  // namespace tqui

using namespace tqui;

void SetResolutionAdjustment(int percent) { g_adjust = percent; }

namespace tqui::test {
// Clears the stored setting so that the environment or the default applies again.
void ResetResolutionAdjustment() { g_adjust.reset(); }
}  // namespace tqui::test

int GetSystemAttribute(int attribute, int* value) {
    if (!value) return UIE_BAD_VALUE;
    switch (attribute) {
    case ATTR_RESOLUTION_ADJUSTMENT: *value = adjustmentSetting(); return 0;
    case ATTR_NUM_MONITORS:
        if (!ensureApp()) return UIE_NOT_INITIALIZED;
        *value = static_cast<int>(QGuiApplication::screens().size());
        return 0;
    case ATTR_PRIMARY_MONITOR: *value = 1; return 0;
    default: return UIE_BAD_ATTRIBUTE;
    }
}

int GetMonitorFromPanel(int panel, int* monitor) {
    Panel* p = findPanel(panel);
    if (!p) return UIE_PANEL_NOT_FOUND;
    if (!monitor) return UIE_BAD_VALUE;
    // The panel's window screen is turned into a 1-based number; a screen not in the list counts
    // as monitor 1.
    QScreen* s = p->outer->window()->screen();
    const auto screens = QGuiApplication::screens();
    qsizetype i = screens.indexOf(s);
    *monitor = i >= 0 ? static_cast<int>(i) + 1 : 1;
    return 0;
}

int GetMonitorAttribute(int monitor, int attribute, int* value) {
    if (!value) return UIE_BAD_VALUE;
    if (!ensureApp()) return UIE_NOT_INITIALIZED;
    if (attribute != ATTR_HEIGHT && attribute != ATTR_WIDTH && attribute != ATTR_TOP &&
        attribute != ATTR_LEFT)
        return UIE_BAD_ATTRIBUTE;
    // When a test monitor size is set, every monitor from 1 up reports that size with top and left
    // 0, without consulting the real screens.
    int ow = testmode::monitorWidth(), oh = testmode::monitorHeight();
    if (ow > 0 && oh > 0 && monitor >= 1) {
        *value = attribute == ATTR_HEIGHT ? oh : attribute == ATTR_WIDTH ? ow : 0;
        return 0;
    }
    QScreen* s = screenOf(monitor);
    if (!s) return UIE_NO_SCREEN;
    QRect g = s->geometry();
    switch (attribute) {
    case ATTR_HEIGHT: *value = g.height(); break;
    case ATTR_WIDTH: *value = g.width(); break;
    case ATTR_TOP: *value = g.top(); break;
    default: *value = g.left(); break;
    }
    return 0;
}

// Adjustment -1 acts as 0, giving factors of 1. Height 2344 at adjustment 100 gives 1 + 0.01 × (2
// − 1) × 100 = 2; width 2880 at 50 gives 1.25.
void ScreenScaleFactors(int adjustment, int monitorHeight, int monitorWidth, float* fy, float* fx) {
    if (adjustment == -1) adjustment = 0;
    // Computed in double, stored in single precision, as the panels expect.
    float y = static_cast<float>(1.0 + 0.01 * (monitorHeight / 1172.0 - 1.0) * adjustment);
    float x = static_cast<float>(1.0 + 0.01 * (monitorWidth / 1920.0 - 1.0) * adjustment);
    if (fy) *fy = y;
    if (fx) *fx = x;
}

int ScaleToScreen(int design, float factor) {
    // The product of an int and a float, in single precision like the factor.
    const float v = static_cast<float>(design) * factor;
    // Truncation goes toward zero: 101 × 1.25 = 126.25 gives 126, and -10 × 1.25 = -12.5 gives
    // -12.
    return static_cast<int>(std::trunc(v));
}

int ScalePanelToScreen(int panel, int designTop, int designLeft, int designHeight,
                       int designWidth, int keepScaleContents) {
    // Scaling of contents is switched on before the resize below, so the controls scale with the
    // panel; it is switched off at the end unless keepScaleContents is set.
    int st = SetPanelAttribute(panel, ATTR_SCALE_CONTENTS_ON_RESIZE, 1);
    if (st < 0) return st;
    int adj = 0;
    if ((st = GetSystemAttribute(ATTR_RESOLUTION_ADJUSTMENT, &adj)) < 0) return st;
    if (adj == -1) adj = 0;
    if (adj != 0) {
        int mon = 0, h = 0, w = 0;
        if ((st = GetMonitorFromPanel(panel, &mon)) < 0) return st;
        if ((st = GetMonitorAttribute(mon, ATTR_HEIGHT, &h)) < 0) return st;
        if ((st = GetMonitorAttribute(mon, ATTR_WIDTH, &w)) < 0) return st;
        float fy = 1, fx = 1;
        ScreenScaleFactors(adj, h, w, &fy, &fx);
        // Height and width are set before top and left; the first failing step ends the call with
        // its status.
        const int steps[4][2] = {{ATTR_HEIGHT, ScaleToScreen(designHeight, fy)},
                                 {ATTR_WIDTH, ScaleToScreen(designWidth, fx)},
                                 {ATTR_TOP, ScaleToScreen(designTop, fy)},
                                 {ATTR_LEFT, ScaleToScreen(designLeft, fx)}};
        for (const auto& s : steps) {
            if ((st = SetPanelAttribute(panel, s[0], s[1])) < 0) return st;
        }
    }
    if (!keepScaleContents) {
        if ((st = SetPanelAttribute(panel, ATTR_SCALE_CONTENTS_ON_RESIZE, 0)) < 0) return st;
    }
    return 0;
}
