// The compiled-in resources: icons, brand pictures, fonts, the audio clip and the translations.
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextLayout>
#include <QTranslator>
#include <QtEndian>
#include <QtTest>

namespace {

// Icons the interface loads by name: style sheet images, the icon map, overlays, bars and panes.
const char *const kSvgIcons[] = {
    "a1l", "a1r", "arrow", "arrow_b", "aud", "close", "dls", "download", "error", "errory", "exm",
    "full", "grip", "help", "max", "min", "norm", "pause", "pause_on", "pin", "pin_on", "play",
    "play_on", "refresh", "search", "setting", "side", "side_on", "side_on_v", "txt", "vid", "volume",
};

// Order matters: the cells after context and key in keys.tsv follow this list, the compiled files
// are loaded as ":/qm/<name>", and keyTableKeepsPlaceholders reads index 1 as Farsi and index 3 as
// Kurdi, so reordering it breaks those checks.
const QStringList kLanguages = {"English", "Farsi", "Arabic", "Kurdi"};

// Pixels with any coverage in a transparent picture of the given size.
int InkedPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 16;
    return count;
}

// Scales the whole picture into a size by size square; the transparent fill is needed because the
// image memory starts uninitialised, and ending the painter makes sure drawing has finished before
// the image is returned.
QImage RenderSvg(const QByteArray &svg, int size)
{
    QSvgRenderer renderer(svg);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image;
}

// A resource that fails to open yields an empty array rather than an error, so callers see it as a
// picture with no ink or a font that is not valid, and their checks fail instead of crashing.
QByteArray ReadResource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One data line of keys.tsv.
struct Row {
    QString context, key;
    QStringList texts;  // one per language, in kLanguages order; empty = no entry
};

QList<Row> ReadKeyTable()
{
    QList<Row> rows;
    QFile file(QStringLiteral(LUMORA_SOURCE_DIR "/resources/translations/keys.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split('\t');
        if (cells.size() != 2 + kLanguages.size())
            continue;
        rows.append({cells[0], cells[1], cells.mid(2)});
    }
    return rows;
}

// Sorting lets a translation reorder its markers, while duplicates are kept so their counts must
// match: "%2 of %1" and "%1 / %2" both give ["%1", "%2"].
QStringList Placeholders(const QString &text)
{
    QStringList found;
    auto it = QRegularExpression(QStringLiteral("%\\d+")).globalMatch(text);
    while (it.hasNext())
        found << it.next().captured();
    found.sort();
    return found;
}

}  // namespace

class TstResources : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void svgIcons_data();
    void svgIcons();
    void rasterPictures_data();
    void rasterPictures();
    void everyImageFileIsListed();
    void volumeWavesFollowTheirOpacityStyles();
    void audioClip();
    void fontsRegister_data();
    void fontsRegister();
    void qvfontCoversFarsiAndArabic_data();
    void qvfontCoversFarsiAndArabic();
    void qvfontCoversEveryTranslatedText_data();
    void qvfontCoversEveryTranslatedText();
    void ruleIconsInBoldFont_data();
    void ruleIconsInBoldFont();
    void arabicLettersJoin();
    void translationsLoad_data();
    void translationsLoad();
    void direction_data();
    void direction();
    void keyTableKeepsPlaceholders();
    void compiledTranslationsMatchKeyTable_data();
    void compiledTranslationsMatchKeyTable();
};

void TstResources::initTestCase()
{
    // This test calls nothing else in the library; naming its resources keeps it linked and loaded.
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(translations);
}

// One row per icon name, with the row named after the icon, so a failure names the icon.
void TstResources::svgIcons_data()
{
    QTest::addColumn<QString>("path");
    for (const char *name : kSvgIcons)
        QTest::newRow(name) << QStringLiteral(":/img/%1.svg").arg(QLatin1String(name));
}

void TstResources::svgIcons()
{
    QFETCH(QString, path);
    QVERIFY2(QFile::exists(path), qPrintable(path));
    QSvgRenderer renderer(path);
    QVERIFY(renderer.isValid());
    // Drawn inside the canvas, at the small sizes the rows and buttons use.
    for (int size : {13, 24}) {
        // The bar grows with the size: more than 13 of 169 pixels at 13 px, more than 24 of 576 at
        // 24 px. This rejects icons that draw outside their viewBox and leave the canvas nearly
        // empty.
        const int inked = InkedPixels(RenderSvg(ReadResource(path), size));
        QVERIFY2(inked > size, qPrintable(QStringLiteral("%1 at %2 px: %3 pixels").arg(path).arg(size).arg(inked)));
    }
}

void TstResources::rasterPictures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("minimum");
    // The minimums are lower bounds, so a larger picture still passes.
    QTest::newRow("arw_up") << ":/img/arw_up.png" << QSize(6, 4);
    QTest::newRow("arw_down") << ":/img/arw_down.png" << QSize(6, 4);
    QTest::newRow("window icon") << ":/skin/icon" << QSize(128, 128);
    QTest::newRow("logo") << ":/skin/logo" << QSize(110, 110);
}

void TstResources::rasterPictures()
{
    QFETCH(QString, path);
    QFETCH(QSize, minimum);
    QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QVERIFY(image.width() >= minimum.width() && image.height() >= minimum.height());
    QVERIFY(image.hasAlphaChannel());
    // At least one visible pixel, so a fully transparent picture fails.
    QVERIFY(InkedPixels(image) > 0);
    QVERIFY(InkedPixels(image) < image.width() * image.height());  // transparent around the shape
}

void TstResources::everyImageFileIsListed()
{
    const QDir dir(QStringLiteral(LUMORA_SOURCE_DIR "/resources/img"));
    const QStringList files = dir.entryList({"*.svg", "*.png"}, QDir::Files);
    // With 32 icon names this asks for at least 34 files, the two extra matching the :/img PNGs of
    // rasterPictures_data. The lower bound also catches a wrong folder, where an empty list would
    // let the loop below pass without checking anything.
    QVERIFY(files.size() >= int(std::size(kSvgIcons)) + 2);
    for (const QString &name : files)
        QVERIFY2(QFile::exists(":/img/" + name), qPrintable(name + " is not in resources.qrc"));
}

void TstResources::volumeWavesFollowTheirOpacityStyles()
{
    const QByteArray svg = ReadResource(QStringLiteral(":/img/volume.svg"));
    // Exactly one visible and one hidden style, with the visible one first, is the layout the two
    // rewrites below rely on.
    QCOMPARE(svg.count("opacity: 1;"), 1);
    QCOMPARE(svg.count("opacity: 0;"), 1);
    QVERIFY(svg.indexOf("opacity: 1;") < svg.indexOf("opacity: 0;"));

    // silent hides both waves, leaving only the speaker, and full shows both; at 48 px (2304
    // pixels) each added wave must add more than 20 inked pixels.
    QByteArray silent = svg, full = svg;
    silent.replace("opacity: 1;", "opacity: 0;");
    full.replace("opacity: 0;", "opacity: 1;");
    const int speaker = InkedPixels(RenderSvg(silent, 48));
    const int oneWave = InkedPixels(RenderSvg(svg, 48));
    const int twoWaves = InkedPixels(RenderSvg(full, 48));
    QVERIFY(speaker > 0);
    QVERIFY2(oneWave > speaker + 20, qPrintable(QStringLiteral("%1 vs %2").arg(oneWave).arg(speaker)));
    QVERIFY2(twoWaves > oneWave + 20, qPrintable(QStringLiteral("%1 vs %2").arg(twoWaves).arg(oneWave)));
}

void TstResources::audioClip()
{
    const QByteArray pcm = ReadResource(QStringLiteral(":/file/aud.pcm"));
    // 80000 bytes are 40000 16-bit samples; reading them as little-endian keeps the check the same
    // on any host byte order.
    QCOMPARE(pcm.size(), 80000);
    const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
    const int count = pcm.size() / 2;
    int peak = 0;
    for (int i = 0; i < count; ++i)
        peak = qMax(peak, qAbs(int(qFromLittleEndian(samples[i]))));
    // 16384 is half of the 16-bit full scale of 32767.
    QVERIFY2(peak < 16384, "the clip must stay quiet, well below full scale");
    // A clip reference may point at any 1024-sample block: each one carries sound.
    for (int block = 0; block + 1024 <= count; block += 1024) {
        int blockPeak = 0;
        for (int i = block; i < block + 1024; ++i)
            blockPeak = qMax(blockPeak, qAbs(int(qFromLittleEndian(samples[i]))));
        QVERIFY2(blockPeak > 200, qPrintable(QStringLiteral("block at sample %1 is silent").arg(block)));
    }
}

void TstResources::fontsRegister_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("weightClass");  // OS/2 usWeightClass
    QTest::addColumn<int>("qtWeight");     // what Qt matches on; -1: not checked
    QTest::newRow("fn") << ":/font/fn.ttf" << "qvfont" << 400 << int(QFont::Normal);
    QTest::newRow("fb") << ":/font/fb.ttf" << "qvfont" << 700 << int(QFont::Bold);
    QTest::newRow("ft") << ":/font/ft.ttf" << "Roboto" << 250 << -1;
}

void TstResources::fontsRegister()
{
    QFETCH(QString, path);
    QFETCH(QString, family);
    QFETCH(int, weightClass);
    QFETCH(int, qtWeight);
    // A negative id means Qt rejected the font. The family stays registered for the rest of the
    // run, but arabicLettersJoin registers fn.ttf again itself, so it does not depend on test
    // order.
    const int id = QFontDatabase::addApplicationFont(path);
    QVERIFY2(id >= 0, qPrintable(path));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    QCOMPARE(families.value(0), family);

    QRawFont raw(ReadResource(path), 20);
    QVERIFY(raw.isValid());
    QCOMPARE(raw.familyName(), family);
    const QByteArray os2 = raw.fontTable("OS/2");
    QVERIFY(os2.size() >= 6);
    // Per the OpenType OS/2 table, usWeightClass is a big-endian 16-bit value at byte offset 4,
    // after version and xAvgCharWidth; the size check above makes sure those bytes exist.
    QCOMPARE(int(qFromBigEndian<quint16>(os2.constData() + 4)), weightClass);
    if (qtWeight >= 0)
        QCOMPARE(raw.weight(), qtWeight);
    QVERIFY(raw.supportsCharacter(QChar('A')) && raw.supportsCharacter(QChar('9')));
}

void TstResources::qvfontCoversFarsiAndArabic_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("fn") << ":/font/fn.ttf";
    QTest::newRow("fb") << ":/font/fb.ttf";
}

void TstResources::qvfontCoversFarsiAndArabic()
{
    QFETCH(QString, path);
    QRawFont raw(ReadResource(path), 20);
    QVERIFY(raw.isValid());
    // Persian letters and digits, Arabic letters and digits, joiners, direction marks, the exam texts' quote.
    const QString needed = QString::fromUtf8("پچژگیکابتثجحخدذرزسشصضطظعغفقلمنوهةءأإآؤئ"
                                             "۰۱۲۳۴۵۶۷۸۹٠١٢٣٤٥٦٧٨٩،؛؟›")
                           + QChar(0x200C) + QChar(0x200D) + QChar(0x200E) + QChar(0x200F)
                           + QStringLiteral("AZaz09éü%-");
    // Every character listed here sits in the Basic Multilingual Plane, so stepping over single
    // UTF-16 units checks each of them whole.
    for (const QChar c : needed)
        QVERIFY2(raw.supportsCharacter(c), qPrintable(QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QChar('0'))));
}

void TstResources::qvfontCoversEveryTranslatedText_data()
{
    qvfontCoversFarsiAndArabic_data();
}

void TstResources::qvfontCoversEveryTranslatedText()
{
    QFETCH(QString, path);
    QRawFont raw(ReadResource(path), 20);
    const QList<Row> rows = ReadKeyTable();
    QVERIFY(!rows.isEmpty());
    QString all;
    for (const Row &row : rows)
        all += row.texts.join(QString());
    // The fixed Farsi texts of the exam page.
    all += QString::fromUtf8("گذرانده شده پیش نیاز مطالب بعدی حداقل درصد صحیح: مدت آزمون: دقیقه شرکت مجدد: ساعت روز"
                             "› ارتباط با سرور برقرار نشد. › زمان آزمون پایان یافت. "
                             "› پاسخ صحیح به %1 از %2 سوال، حداقل نمره کسب نشد. › شرکت مجدد در آزمون پس از: %1");
    QSet<uint> missing;
    // toUcs4 turns surrogate pairs into single code points, so a character outside the Basic
    // Multilingual Plane is checked as itself. The set reports each missing code point once,
    // however often it appears.
    for (const uint c : all.toUcs4())
        if (!raw.supportsCharacter(c))
            missing.insert(c);
    QStringList names;
    for (uint c : missing)
        names << QStringLiteral("U+%1").arg(c, 4, 16, QChar('0'));
    QVERIFY2(missing.isEmpty(), qPrintable(names.join(' ')));
}

void TstResources::ruleIconsInBoldFont_data()
{
    QTest::addColumn<uint>("codePoint");
    // The five private-use code points E000 to E004, each row named by its hex value.
    for (uint cp = 0xE000; cp <= 0xE004; ++cp)
        QTest::newRow(qPrintable(QString::number(cp, 16))) << cp;
}

void TstResources::ruleIconsInBoldFont()
{
    QFETCH(uint, codePoint);
    QRawFont raw(ReadResource(QStringLiteral(":/font/fb.ttf")), 1000);  // 1000 px: one pixel per font unit
    QVERIFY(raw.supportsCharacter(codePoint));
    const QVector<quint32> glyphs = raw.glyphIndexesForString(QString(QChar(codePoint)));
    QCOMPARE(glyphs.size(), 1);
    QVERIFY(glyphs[0] != 0);
    const QRectF box = raw.pathForGlyph(glyphs[0]).boundingRect();
    // Sized like capital letters: most of the em tall, sitting on the baseline (y grows downwards).
    QVERIFY2(box.height() > 600 && box.height() < 900, qPrintable(QString::number(box.height())));
    QVERIFY2(box.bottom() > -50 && box.bottom() < 150, qPrintable(QString::number(box.bottom())));

    // The five icons are different pictures.
    QSet<QString> shapes;
    for (uint cp = 0xE000; cp <= 0xE004; ++cp) {
        const quint32 glyph = raw.glyphIndexesForString(QString(QChar(cp))).value(0);
        const QRectF b = raw.pathForGlyph(glyph).boundingRect();
        // The key joins glyph index, width and path element count, so two code points mapped to
        // one glyph, or to identical outlines, collapse the set below five.
        shapes.insert(QStringLiteral("%1/%2/%3").arg(glyph).arg(b.width()).arg(raw.pathForGlyph(glyph).elementCount()));
    }
    QCOMPARE(shapes.size(), 5);
}

void TstResources::arabicLettersJoin()
{
    QVERIFY(QFontDatabase::addApplicationFont(QStringLiteral(":/font/fn.ttf")) >= 0);
    QFont font(QStringLiteral("qvfont"));
    font.setPixelSize(40);
    // Three copies of the same letter have to take its initial, medial and final forms.
    const QString word = QString::fromUtf8("ببب");
    QTextLayout layout(word, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    QCOMPARE(runs.size(), 1);
    // Checking the family shows the run was not shaped with a fallback font.
    QCOMPARE(runs[0].rawFont().familyName(), QStringLiteral("qvfont"));
    const quint32 isolated = runs[0].rawFont().glyphIndexesForString(QString::fromUtf8("ب")).value(0);
    const QVector<quint32> shaped = runs[0].glyphIndexes();
    QCOMPARE(shaped.size(), 3);
    // Initial, medial and final forms come from the merged substitution tables.
    for (quint32 glyph : shaped)
        QVERIFY2(glyph != isolated && glyph != 0, qPrintable(QString::number(glyph)));
    // All three glyphs differ from each other, so no two positions got the same form.
    QCOMPARE(QSet<quint32>(shaped.begin(), shaped.end()).size(), 3);
}

void TstResources::translationsLoad_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : kLanguages)
        QTest::newRow(qPrintable(name)) << name;
}

void TstResources::translationsLoad()
{
    QFETCH(QString, name);
    QTranslator translator;
    QVERIFY(translator.load(":/qm/" + name));
    // A file that loads but holds no messages fails here.
    QVERIFY(!translator.isEmpty());
}

void TstResources::direction_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("English") << "English" << "ltr";
    QTest::newRow("Farsi") << "Farsi" << "rtl";
    QTest::newRow("Kurdi") << "Kurdi" << "rtl";
    // Arabic's compiled file has no "direction" entry, so translate returns an empty string and
    // the expected value is empty.
    QTest::newRow("Arabic has no entry") << "Arabic" << QString();
}

void TstResources::direction()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QTranslator translator;
    QVERIFY(translator.load(":/qm/" + name));
    QCOMPARE(translator.translate("QObject", "direction"), expected);
}

void TstResources::keyTableKeepsPlaceholders()
{
    const QList<Row> rows = ReadKeyTable();
    // More than 50 rows guards against reading a wrong or truncated table.
    QVERIFY(rows.size() > 50);
    for (const Row &row : rows) {
        // Only Farsi and Kurdish must be filled; English and Arabic cells may be empty, which
        // means no entry.
        QVERIFY2(!row.texts[1].isEmpty() && !row.texts[3].isEmpty(),
                 qPrintable(row.context + "/" + row.key + ": Farsi and Kurdish translate every key"));
        for (const QString &text : row.texts)
            if (!text.isEmpty())
                QVERIFY2(Placeholders(text) == Placeholders(row.key), qPrintable(row.context + "/" + row.key + ": " + text));
    }
}

void TstResources::compiledTranslationsMatchKeyTable_data()
{
    QTest::addColumn<int>("column");
    // Row i tests column i of the table against the compiled file of kLanguages[i].
    for (int i = 0; i < kLanguages.size(); ++i)
        QTest::newRow(qPrintable(kLanguages[i])) << i;
}

void TstResources::compiledTranslationsMatchKeyTable()
{
    QFETCH(int, column);
    const QList<Row> rows = ReadKeyTable();
    QVERIFY(!rows.isEmpty());
    QTranslator translator;
    QVERIFY(translator.load(":/qm/" + kLanguages[column]));
    for (const Row &row : rows) {
        // translate returns an empty string for a missing entry, so an empty table cell matches a
        // key that was left out of the compiled file, while a stale or extra entry fails.
        const QString got = translator.translate(row.context.toUtf8().constData(), row.key.toUtf8().constData());
        QVERIFY2(got == row.texts[column],
                 qPrintable(QStringLiteral("%1/%2: compiled \"%3\", table \"%4\" (run make_ts.py)")
                                .arg(row.context, row.key, got, row.texts[column])));
    }
}

QTEST_MAIN(TstResources)
#include "tst_resources.moc"
