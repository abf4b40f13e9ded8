/*
 * Builds the two texts the command line prints for help and version. helpText lays out a fixed
 * table of option and description pairs, looking each description up for the requested language,
 * and pads every option to a shared column. versionText reads the version and build from the
 * bundle when there is one, and otherwise uses the version passed in.
 */
#include "CommandLineInfo.h"

#include "AppBundle.h"
#include "VelloraLocalization.h"

#include <QList>

#include <utility>

namespace CommandLineInfo {
namespace {

// Options longer than this put their description on the next line.
constexpr qsizetype OptionColumn = 28;

} // namespace

QString helpText(const QString &language) {
    // Only descriptions go through localisation; option spellings stay as written in every
    // language.
    const QList<std::pair<QString, QString>> modes{
        {QStringLiteral("--capture"), VELLORA_L10N_KEY("框选屏幕区域，识别文字并复制")},
        {QStringLiteral("--capture-polish"), VELLORA_L10N_KEY("同上，复制前先用 AI 润色")},
        {QStringLiteral("--ocr-file FILE"), VELLORA_L10N_KEY("识别图片文件，输出并复制文字")},
        {QStringLiteral("--benchmark-ocr-file FILE"), VELLORA_L10N_KEY("计时识别一个图片文件")},
        {QStringLiteral("--benchmark-ocr-warmup"), VELLORA_L10N_KEY("计时识别引擎的预热")},
        {QStringLiteral("--set-ai-key-stdin"), VELLORA_L10N_KEY("从标准输入读取 AI Key，存入密钥环")},
        {QStringLiteral("--benchmark-ai"), VELLORA_L10N_KEY("计时用 AI 服务润色一段示例文字")},
        {QStringLiteral("--open-settings-ai"), VELLORA_L10N_KEY("启动并打开“AI 润色”设置")},
        {QStringLiteral("--open-settings-appearance"), VELLORA_L10N_KEY("启动并打开“外观”设置")},
        {QStringLiteral("--open-settings-updates"), VELLORA_L10N_KEY("启动并打开“更新”设置")},
        {QStringLiteral("--verify-update-archive ARCHIVE VERSION BUILD SHA256"),
         VELLORA_L10N_KEY("检查更新包，输出 PASS 或 FAILED")},
        {QStringLiteral("-h, --help"), VELLORA_L10N_KEY("显示此帮助并退出")},
        {QStringLiteral("--version"), VELLORA_L10N_KEY("显示版本并退出")},
    };

    QString text = velloraLocalized(VELLORA_L10N_KEY("用法：vellora [选项]"), language) + u'\n' +
                   velloraLocalized(VELLORA_L10N_KEY("不带选项时启动托盘应用；已在运行时打开它的设置。"), language) +
                   QStringLiteral("\n\n");
    for (const auto &[option, description] : modes) {
        text += QStringLiteral("  ") + option;
        // Example: "--capture" is 9 characters, so 19 spaces follow it and, after the two leading
        // spaces, its description starts at column 30. An option of 28 characters or more, such as
        // the --verify-update-archive line, instead breaks the line and indents the description by
        // 30 spaces to that same column.
        if (option.size() < OptionColumn)
            text += QString(OptionColumn - option.size(), u' ');
        else
            text += u'\n' + QString(OptionColumn + 2, u' ');
        text += velloraLocalized(description, language) + u'\n';
    }
    text += u'\n' + velloraLocalized(VELLORA_L10N_KEY("文件、环境变量和退出状态：man vellora"), language) + u'\n';
    return text;
}

QString versionText(const std::optional<AppBundle> &bundle, const QString &developmentVersion) {
    // No bundle means a development run, so the version the sources name stands in and no build
    // number is shown.
    if (!bundle)
        return QStringLiteral("Vellora %1 (development build)\n").arg(developmentVersion);
    const QString unknown = QStringLiteral("unknown");
    return QStringLiteral("Vellora %1 (build %2)\n")
        .arg(bundle->string(QLatin1StringView("CFBundleShortVersionString")).value_or(unknown),
             bundle->string(QLatin1StringView("CFBundleVersion")).value_or(unknown));
}

} // namespace CommandLineInfo
