// The app's host-integration settings (ad unit ids, the rewarded-video
// network's id and signature, the analytics id, the store link, the app's
// names). They are deployment values: nothing real is compiled in.
//
// Sources, later ones winning:
//   1. the built-in defaults: the two app names, everything else empty;
//   2. a settings file of `key=value` lines ('#' starts a comment): the file
//      named by LUMORA_SETTINGS, else "integration.cfg" in the user data
//      folder when it exists;
//   3. environment variables LUMORA_<KEY> with the key in upper case
//      (LUMORA_BANNERID, LUMORA_CBSIG, ...).
// The signature is a secret: it is never written to the log.
#pragma once

#include <string>

struct IntegrationSettings {
    std::string appname = "Lumora";
    std::string apppicname = "lumora";
    std::string appurl;
    std::string bannerid;
    std::string amobid;
    std::string cbid;
    std::string cbsig;
    std::string mobilecoreid;
    std::string UACode;

    // Reads the settings from the file and the environment as above. Unknown
    // keys and malformed lines get one warning each (naming the line, never
    // its value) and are skipped.
    static IntegrationSettings load();

    // Applies `key=value` lines to `settings`; returns the number of keys set.
    // `origin` names the source in warnings.
    static int parse(const std::string& text, const std::string& origin, IntegrationSettings& settings);
};
