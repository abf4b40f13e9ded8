#pragma once

#include <QString>

#include <optional>

class AppBundle;

// What `vellora --help` and `vellora --version` print. Both are plain text
// for standard output; the help is in the interface language, the version
// line is the same in every language (scripts read it).
namespace CommandLineInfo {

// The usage: one line for each mode the command line offers, the option
// first, then what it does. language is a language preference ("system",
// "zh-Hans", "zh-Hant", "en").
QString helpText(const QString &language);

// "Vellora 1.1 (build 2)" from the bundle's version and build; a copy run
// from a build tree (no bundle) reads "Vellora 1.0.0 (development build)"
// with the version its sources name. A missing key reads as "unknown".
QString versionText(const std::optional<AppBundle> &bundle, const QString &developmentVersion);

} // namespace CommandLineInfo
