/*
 * Checks that FirstFrame, fetched per window through FirstFrame::of, turns shown true once the
 * window's first frame is out and emits shownChanged exactly once. Its whenShown callbacks run at
 * that moment if registered before it, or at once if registered after. A second case loads a QML
 * Window that binds to the attached FirstFrame.shown and watches it go from false to true.
 */
#include "Common/FirstFrame.h"
#include "Resources.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

// The window's first frame, said once, to C++ and to QML alike.
class tst_FirstFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tallyport::initResources(); }

    void saidOnceAfterTheFirstFrame()
    {
        QQuickWindow window;
        window.resize(120, 120);
        FirstFrame *first = FirstFrame::of(&window);
        // A second call for the same window must return the same object, so every caller shares
        // one shown state and one set of callbacks.
        QCOMPARE(FirstFrame::of(&window), first);
        QSignalSpy said(first, &FirstFrame::shownChanged);
        int early = 0;
        // Registered before the window is shown, so the callback has to wait for the first frame
        // and must not run here.
        first->whenShown(this, [&early] { ++early; });
        QCOMPARE(early, 0);

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(first->shown());
        QCOMPARE(early, 1);

        // Later frames say nothing more; a late listener is told at once.
        int frames = 0;
        connect(&window, &QQuickWindow::frameSwapped, this, [&frames] { ++frames; });
        window.setColor(Qt::darkGreen);
        // Waits for at least one frame after the first; processEvents then delivers any queued
        // signal, so a second shownChanged would show up in the count.
        QTRY_VERIFY(frames > 0);
        QCoreApplication::processEvents();
        QCOMPARE(said.count(), 1);
        QCOMPARE(early, 1);
        int late = 0;
        first->whenShown(this, [&late] { ++late; });
        // Registered after shown is true, the callback runs inside whenShown itself, with no turn
        // of the event loop.
        QCOMPARE(late, 1);
    }

    // main.qml's hidden screens wait on this binding.
    void attachedToTheWindowInQml()
    {
        QQmlApplicationEngine engine;
        engine.loadData(R"(
            import QtQuick 2.15
            import QtQuick.Window 2.15
            import Tallyport 1.0
            Window {
                width: 120; height: 120; visible: true
                property bool shown: FirstFrame.shown
            })");
        QCOMPARE(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QVERIFY(window);
        // Nothing has been drawn before the event loop runs, so the binding still reads false
        // here.
        QCOMPARE(window->property("shown").toBool(), false);
        QTRY_VERIFY(window->property("shown").toBool());
        QCOMPARE(FirstFrame::of(window)->shown(), true);
    }
};

QTEST_MAIN(tst_FirstFrame)
#include "tst_FirstFrame.moc"
