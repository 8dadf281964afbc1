// A kept-look button shows what the style would draw for it, in every state it
// takes, and asks the style once per look.

#include "KeptLookButton.h"

#include <QApplication>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>

#include <functional>

using namespace morvane;

namespace {

// Counts the buttons it draws.
class CountingStyle : public QProxyStyle {
public:
    CountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override {
        if (element == CE_PushButton)
            ++draws;
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    mutable int draws = 0;
};

// The button beside a plain one, alike in all but the keeping of looks, on a
// client area of one colour as in the game's window.
struct Fixture {
    Fixture() {
        client.setAutoFillBackground(true);
        QPalette palette = client.palette();
        palette.setColor(QPalette::Window, QColor(0xff, 0xfe, 0xf0));
        client.setPalette(palette);
        client.resize(200, 60);
        kept.setGeometry(10, 10, 76, 36);
        plain.setGeometry(110, 10, 76, 36);
        for (QPushButton *b : {static_cast<QPushButton *>(&kept), &plain}) {
            b->setStyle(&style);
            b->setFont(QFont(QStringLiteral("Liberation Sans"), 9, QFont::Bold));
        }
    }
    // What reaches the screen where each button lies: the client's own paint with
    // the buttons on it.
    QImage shownKept() { return client.grab(kept.geometry()).toImage(); }
    QImage shownPlain() { return client.grab(plain.geometry()).toImage(); }
    void both(const std::function<void(QPushButton &)> &change) {
        change(kept);
        change(plain);
    }

    CountingStyle style;
    QWidget client;
    KeptLookButton kept{QStringLiteral("DISPARAR"), &client};
    QPushButton plain{QStringLiteral("DISPARAR"), &client};
};

} // namespace

class TestKeptLookButton : public QObject {
    Q_OBJECT

private slots:
    void looksAsTheStyleDraws_data();
    void looksAsTheStyleDraws();
    void eachLookDrawnOnce();
    void styleDrawsOverAPatternedBackground();
};

using Change = std::function<void(Fixture &)>;
Q_DECLARE_METATYPE(Change)

void TestKeptLookButton::looksAsTheStyleDraws_data() {
    // Each row shows the button once as it starts, then changes it and shows it
    // again: a look kept from before must not stand in for the new one.
    QTest::addColumn<Change>("change");
    QTest::newRow("unchanged") << Change([](Fixture &) {});
    QTest::newRow("pressed") << Change(
        [](Fixture &f) { f.both([](QPushButton &b) { b.setDown(true); }); });
    QTest::newRow("pressed, then released") << Change([](Fixture &f) {
        f.both([](QPushButton &b) { b.setDown(true); });
        f.shownKept();
        f.both([](QPushButton &b) { b.setDown(false); });
    });
    QTest::newRow("disabled") << Change(
        [](Fixture &f) { f.both([](QPushButton &b) { b.setEnabled(false); }); });
    QTest::newRow("pointed at") << Change([](Fixture &f) {
        f.both([](QPushButton &b) { b.setAttribute(Qt::WA_UnderMouse, true); });
    });
    QTest::newRow("default") << Change(
        [](Fixture &f) { f.both([](QPushButton &b) { b.setDefault(true); }); });
    QTest::newRow("flat") << Change(
        [](Fixture &f) { f.both([](QPushButton &b) { b.setFlat(true); }); });
    QTest::newRow("other text") << Change(
        [](Fixture &f) { f.both([](QPushButton &b) { b.setText(QStringLiteral("Iniciar")); }); });
    QTest::newRow("other font") << Change([](Fixture &f) {
        f.both([](QPushButton &b) { b.setFont(QFont(QStringLiteral("DejaVu Sans"), 8)); });
    });
    QTest::newRow("other palette") << Change([](Fixture &f) {
        f.both([](QPushButton &b) {
            QPalette palette = b.palette();
            palette.setColor(QPalette::ButtonText, Qt::darkRed);
            b.setPalette(palette);
        });
    });
    QTest::newRow("other background") << Change([](Fixture &f) {
        QPalette palette = f.client.palette();
        palette.setColor(QPalette::Window, QColor(0x20, 0x40, 0x80));
        f.client.setPalette(palette);
    });
    QTest::newRow("other size") << Change([](Fixture &f) {
        f.kept.resize(90, 25);
        f.plain.resize(90, 25);
    });
}

void TestKeptLookButton::looksAsTheStyleDraws() {
    QFETCH(Change, change);
    Fixture f;
    f.client.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.client));
    QCOMPARE(f.shownKept(), f.shownPlain());
    change(f);
    const QImage kept = f.shownKept(), plain = f.shownPlain();
    QCOMPARE(kept.size(), plain.size());
    QCOMPARE(kept, plain);
}

void TestKeptLookButton::eachLookDrawnOnce() {
    Fixture f;
    f.client.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.client));
    const auto pressAndRelease = [&](QPushButton &b, int times) {
        for (int i = 0; i < times; ++i) {
            b.setDown(true);
            f.client.grab(b.geometry());
            b.setDown(false);
            f.client.grab(b.geometry());
        }
    };
    pressAndRelease(f.kept, 1); // both looks seen once
    f.style.draws = 0;
    pressAndRelease(f.plain, 3);
    QCOMPARE(f.style.draws, 6); // the style's own drawing, each time
    f.style.draws = 0;
    pressAndRelease(f.kept, 3);
    // At a fractional device pixel ratio a button's edge falls between device
    // pixels wherever it lies, and the style draws it there every time.
    const qreal ratio = f.kept.devicePixelRatioF();
    QCOMPARE(f.style.draws, ratio == int(ratio) ? 0 : 6);
}

void TestKeptLookButton::styleDrawsOverAPatternedBackground() {
    // A look kept over one background would be wrong over another part of a
    // pattern: there the style draws every time, and what shows is still the style's.
    Fixture f;
    QPalette palette = f.client.palette();
    palette.setBrush(QPalette::Window, QBrush(Qt::darkGreen, Qt::Dense4Pattern));
    f.client.setPalette(palette);
    f.client.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.client));
    f.style.draws = 0;
    for (int i = 0; i < 2; ++i)
        f.shownKept();
    QCOMPARE(f.style.draws, 2);
    QCOMPARE(f.shownKept(), f.shownPlain());
}

QTEST_MAIN(TestKeptLookButton)
#include "tst_keptlookbutton.moc"
