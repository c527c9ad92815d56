#include "Resources.h"

#include "Common/FirstFrame.h"

#include <QtGlobal>
#include <QtPlugin>

// The input method of the screens' text fields; linked here, as every
// program that shows the screens asks for the bundle.
Q_IMPORT_PLUGIN(KeyboardInputContextPlugin)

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
