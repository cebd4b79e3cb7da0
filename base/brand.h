#pragma once
// Build-time brand configuration: the one place for colours, identity, hosts and languages.

namespace Brand {

inline constexpr const char *appName = "Lumora";
// From CMake's project(VERSION).
inline constexpr const char *appVersion = LUMORA_VERSION;
inline constexpr int buildNumber = LUMORA_BUILD;  // compared with the version check's answer
// The "v" of every request to the course service and to the delivery hosts.
inline constexpr int protocolVersion = 33;

inline constexpr const char *brandId = "4c756d6f7261506c61796572";
inline constexpr const char *siteHost = "lumora.example.org";
// The publisher's own site, opened by the application button of the head bar.
inline constexpr const char *publisherUrl = "https://lumora.example.org/";
inline constexpr const char *defaultLanguage = "fa";
inline constexpr const char *languageList = "English&Farsi";

// Course service endpoint without query; LUMORA_SERVICE overrides it (see base/service.h).
inline constexpr const char *serviceUrl = "https://service.lumora.example.org/api/";
// Delivery host N: scheme + this template with %1 = N; LUMORA_DELIVERY overrides it.
inline constexpr const char *deliveryTemplate = "cdn%1.lumora.example.org/";

inline constexpr const char *accentColor = "#5c5c5c";
inline constexpr const char *sideBarColor = "#00736d";
inline constexpr const char *textColor = "#999";
inline constexpr const char *titleColor = "#FFF";
inline constexpr const char *submitColor = "#00aa99";
inline constexpr const char *alertColor = "#81053d";
inline constexpr const char *sliderStartColor = "#dbdbdb";
inline constexpr const char *sliderEndColor = "#777777";

// Course content pane only.
inline constexpr const char *currentItemBackground = "#101515";
inline constexpr const char *currentItemForeground = "#FFF";
inline constexpr const char *linkColor = "#FF0";

}  // namespace Brand
