#pragma once

#include "NativeUpdateConfiguration.h"

#include <QString>
#include <QUrl>

#include <optional>

class AppBundle;

// The application's own update configuration. The product site, its mirror and
// the team's signing key are build settings (VELLORA_PRODUCT_SITE,
// VELLORA_PRODUCT_MIRROR_HOST, VELLORA_UPDATE_PUBLIC_KEY); a test build may add
// its throw-away key (VELLORA_UPDATE_TEST_KEY). Nothing at run time changes them.
namespace UpdateConfiguration {

// The bundle.json key that a package (scripts/package --deb) sets to the
// package manager's name: that installation is updated by the system.
inline constexpr QLatin1StringView PackageManagerKey{"VelloraPackageManager"};

// Built afresh on each call: updating is enabled exactly when this process
// runs from a bundle whose identifier is "quorvel.vellora" and that no
// package manager installed.
NativeUpdateConfiguration vellora();

// Whether the bundle was installed by the system's package manager.
bool isUpdatedByPackageManager(const std::optional<AppBundle> &bundle);

// The version the sources name (the project's version in CMake).
QString sourceVersion();

// The product web site's root, "https://…/".
QUrl productSite();

} // namespace UpdateConfiguration
