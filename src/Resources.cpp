#include "Resources.h"

#include "Common/FirstFrame.h"

#include <QtGlobal>

static void initBundle()
{
    Q_INIT_RESOURCE(bundle);
}

namespace tallyport {
void initResources()
{
    static bool done = false;
    if (!done) {
        initBundle();
        // The one type of ours that main.qml imports itself: the screens are
        // also loaded without the controller (benchmarks, screen tests).
        FirstFrame::registerType();
        done = true;
    }
}
} // namespace tallyport
