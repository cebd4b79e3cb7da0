// The brand pictures are read as PNG by name: neither the MIME database nor the image-format plugins are
// asked, which would hold the first window back. Pixels and sizes are those of the resource files.
#include "widgets/icons.h"

#include <QImage>
#include <QtTest>
#include <link.h>

namespace {

// The image-format plugins mapped into this process so far.
QStringList LoadedImagePlugins()
{
    QStringList found;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            const QString name = QString::fromLocal8Bit(info->dlpi_name);
            if (name.contains(QLatin1String("/imageformats/")))
                static_cast<QStringList *>(data)->append(name);
            return 0;
        },
        &found);
    return found;
}

}  // namespace

class TestBrandPictures : public QObject {
    Q_OBJECT
private slots:
    // First in the process, before anything else reads a picture.
    void readWithoutImagePlugins()
    {
        QVERIFY(LoadedImagePlugins().isEmpty());
        const QPixmap icon = BrandPicture(":/skin/icon");
        const QPixmap logo = BrandPicture(":/skin/logo");
        const QIcon windowIcon = AppIcon();
        QVERIFY(!icon.isNull());
        QVERIFY(!logo.isNull());
        QVERIFY(!windowIcon.isNull());
        QVERIFY2(LoadedImagePlugins().isEmpty(), qPrintable(LoadedImagePlugins().join(", ")));
    }

    void samePicturesAsTheResourceFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("window icon") << ":/skin/icon";
        QTest::newRow("logo") << ":/skin/logo";
    }
    void samePicturesAsTheResourceFiles()
    {
        QFETCH(QString, path);
        // The general reader, recognising the file by its contents.
        const QImage expected = QPixmap(path).toImage();
        QVERIFY(!expected.isNull());
        const QImage read = BrandPicture(path).toImage();
        QCOMPARE(read.size(), expected.size());
        QCOMPARE(read, expected);
    }

    void windowIconIsTheIconPicture()
    {
        const QIcon before(QStringLiteral(":/skin/icon"));
        const QIcon icon = AppIcon();
        QCOMPARE(icon.availableSizes(), before.availableSizes());
        for (const QSize size : {QSize(16, 16), QSize(32, 32), QSize(256, 256)})
            QCOMPARE(icon.pixmap(size).toImage(), before.pixmap(size).toImage());
    }

    void missingPictureIsNull()
    {
        QVERIFY(BrandPicture(":/skin/none").isNull());
    }
};

QTEST_MAIN(TestBrandPictures)
#include "tst_brandpictures.moc"
