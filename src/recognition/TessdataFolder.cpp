/*
 * Finds the folder of Tesseract language models and names the models in it. find returns a
 * configured folder as given; otherwise it tries each candidate folder in a fixed order and takes
 * the first that holds a model. models then lists that folder's readable model files by name.
 */
#include "TessdataFolder.h"

#include <QDir>
#include <QFileInfo>

#include <tesseract/version.h>

namespace TessdataFolder {

QString find(const QString &configured) {
    // A configured folder is only tidied, not checked for models.
    if (!configured.isEmpty())
        return QDir::cleanPath(configured);
    QStringList candidates;
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!prefix.isEmpty()) {
        // Both conventions are in use: the folder itself, or its parent.
        candidates << prefix << QDir(prefix).filePath(QStringLiteral("tessdata"));
    }
#ifdef VELLORA_TESSDATA_PREFIX
    // The library's install prefix as pkg-config reported it at build time.
    const QString installPrefix = QStringLiteral(VELLORA_TESSDATA_PREFIX);
    // With major version 5 these read ".../tesseract-ocr/5/tessdata", then
    // ".../tesseract-ocr/4.00/tessdata".
    candidates << installPrefix + QStringLiteral("/share/tesseract-ocr/%1/tessdata").arg(TESSERACT_MAJOR_VERSION)
               << installPrefix + QStringLiteral("/share/tesseract-ocr/%1.00/tessdata").arg(TESSERACT_MAJOR_VERSION - 1)
               << installPrefix + QStringLiteral("/share/tessdata");
#endif
    candidates << QStringLiteral("/usr/share/tesseract-ocr/%1/tessdata").arg(TESSERACT_MAJOR_VERSION)
               << QStringLiteral("/usr/share/tesseract-ocr/4.00/tessdata") << QStringLiteral("/usr/share/tessdata")
               << QStringLiteral("/usr/local/share/tessdata");
    for (const QString &candidate : std::as_const(candidates)) {
        const QDir dir(candidate);
        // A missing folder lists nothing, so it is skipped like an empty one.
        if (!dir.entryList({QStringLiteral("*.traineddata")}, QDir::Files).isEmpty())
            return QDir::cleanPath(dir.absolutePath());
    }
    return {};
}

QStringList models(const QString &folder) {
    QStringList names;
    // Without this, QDir("") would list the current directory.
    if (folder.isEmpty())
        return names;
    for (const QFileInfo &file :
         QDir(folder).entryInfoList({QStringLiteral("*.traineddata")}, QDir::Files | QDir::Readable))
        names << file.completeBaseName();
    return names;
}

} // namespace TessdataFolder
