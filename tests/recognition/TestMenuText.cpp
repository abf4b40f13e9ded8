/*
 * Table-driven tests for the MenuText clean-ups of recognised text: misread Ctrl names in
 * shortcuts, tick marks read in front of menu items, and misread currency signs in prices. Each
 * _data slot lists what recognition read beside what the fix must return. The matching slot passes
 * every row through one MenuText call and compares the whole string. Rows whose input is already
 * right, or only looks like the pattern, must come back unchanged.
 */
#include "MenuText.h"

#include <QTest>

class TestMenuText final : public QObject {
    Q_OBJECT

private slots:
    void fixModifierNames_data() {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("expected");
        QTest::newRow("i for l") << "New Window Ctri+N"
                                 << "New Window Ctrl+N";
        QTest::newRow("capital I, with more modifiers") << "查找 CtrI+Shift+F"
                                                        << "查找 Ctrl+Shift+F";
        QTest::newRow("one for l, space before the plus") << "Ctr1 + C"
                                                          << "Ctrl + C";
        QTest::newRow("right already") << "Ctrl+Q"
                                       << "Ctrl+Q";
        QTest::newRow("no plus after it") << "Ctri is not a key"
                                          << "Ctri is not a key";
        // A misread name glued to a preceding letter is part of a longer word and stays as read.
        QTest::newRow("inside a longer word") << "XCtri+1"
                                              << "XCtri+1";
    }

    void fixModifierNames() {
        QFETCH(QString, read);
        QFETCH(QString, expected);
        QCOMPARE(MenuText::fixModifierNames(read), expected);
    }

    void withoutLeadingTick_data() {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("expected");
        // A leading v, V, caron or tilde followed by a space goes when the item after it starts
        // with a capital or a Chinese character.
        QTest::newRow("v before a Latin item") << "v Undo"
                                               << "Undo";
        QTest::newRow("V before a Chinese item") << "V 在新分頁中開啟"
                                                 << "在新分頁中開啟";
        QTest::newRow("caron") << "ˇ 撤销"
                               << "撤销";
        QTest::newRow("tilde and caron") << "~ˇ 剪切"
                                         << "剪切";
        // A lower-case word or a digit after the V means it belongs to the text, so these rows
        // stay.
        QTest::newRow("a sentence with a lower-case word after V") << "V for Vendetta"
                                                                   << "V for Vendetta";
        QTest::newRow("a version") << "v 1.4.2"
                                   << "v 1.4.2";
        QTest::newRow("a word starting with v") << "Vellora 设置"
                                                << "Vellora 设置";
        QTest::newRow("no tick") << "Save As…"
                                 << "Save As…";
    }

    void withoutLeadingTick() {
        QFETCH(QString, read);
        QFETCH(QString, expected);
        QCOMPARE(MenuText::withoutLeadingTick(read), expected);
    }

    void fixPrices_data() {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("expected");
        // Each row shows one misread of the dollar sign after NT or HK: an S, 5 or 9 read in its
        // place or added before it.
        QTest::newRow("S for the sign") << "鐵板麵 NTS165"
                                        << "鐵板麵 NT$165";
        QTest::newRow("S before the sign") << "蝦仁炒飯 NTS$215"
                                           << "蝦仁炒飯 NT$215";
        QTest::newRow("nine before the sign") << "鹽水雞 NT9$55"
                                              << "鹽水雞 NT$55";
        QTest::newRow("five for the sign") << "滷肉飯 NT5$85 HK5120"
                                           << "滷肉飯 NT$85 HK$120";
        QTest::newRow("nine for the sign") << "魚香肉絲 NT9145"
                                           << "魚香肉絲 NT$145";
        // A five after a correct sign is part of the price and must be kept.
        QTest::newRow("right already, a five after the sign") << "小籠包 NT$55"
                                                              << "小籠包 NT$55";
        // A stray quote, or a full stop and a quote, read between the item and its price become a
        // single space.
        QTest::newRow("a stray quote in the gap") << "珍珠奶茶 “NT$270 3"
                                                  << "珍珠奶茶 NT$270 3";
        QTest::newRow("a full stop and a quote against the cell") << "紅燒牛肉麵。“NTS260"
                                                                  << "紅燒牛肉麵 NT$260";
        QTest::newRow("a closing quote before a yuan price") << "宮保雞丁”¥165"
                                                             << "宮保雞丁 ¥165";
        // Punctuation not directly before a price, a quoted price inside a sentence, and NTS with
        // no digits after it stay as read.
        QTest::newRow("a sentence ends before a price") << "总价。合计 ¥35"
                                                        << "总价。合计 ¥35";
        QTest::newRow("a quoted price") << "他说“NT$100”太贵"
                                        << "他说“NT$100”太贵";
        QTest::newRow("no digits after the prefix") << "NTSC 制式，NTS 文件"
                                                    << "NTSC 制式，NTS 文件";
    }

    void fixPrices() {
        QFETCH(QString, read);
        QFETCH(QString, expected);
        QCOMPARE(MenuText::fixPrices(read), expected);
    }
};

// QTEST_APPLESS_MAIN runs the slots without an application object, as only strings are handled.
QTEST_APPLESS_MAIN(TestMenuText)
#include "TestMenuText.moc"
