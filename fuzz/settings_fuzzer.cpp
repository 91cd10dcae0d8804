// The integration settings file (key=value lines).
#include "state/IntegrationSettings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    IntegrationSettings settings;
    // The string is built with an explicit length, so zero bytes inside the input reach the parser
    // too.
    IntegrationSettings::parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.cfg", settings);
    return 0;
}
