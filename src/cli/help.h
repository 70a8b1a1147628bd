// The texts the command line prints of itself: the banner, the help of "-help" and the version of
// "--version".
#pragma once

namespace quorvel {

const char* bannerText();
const char* helpText();
const char* versionText();

}  // namespace quorvel
