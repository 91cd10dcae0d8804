/*
 * Parses an XML property list into a ParticleDef. parseParticleDef resets the output to defaults,
 * finds the top-level dict and walks its key and value siblings, handing the pairs to a
 * DictReader, which matches the key against tables of member pointers or handles it by name. A
 * known key with an unusable value is warned about and keeps its default, whereas malformed XML, a
 * missing dict or a wrong format name fails the whole parse. A last step brings the life values
 * into the range the emitter expects.
 */
#include "engine/particles/particle_def.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/log.h"

namespace eng {
namespace {

using tinyxml2::XMLElement;

constexpr const char* kFormatName = "lumora-particles";

// Ties a key in the file to the float it fills, so a further plain number needs one more table row
// and no new branch in readEntry.
struct RealKey {
    const char* key;
    float ParticleDef::*member;
};
// The spellings on the left belong to the file format and may differ from the members:
// "lifeVariance" fills lifeVar. Renaming a member must leave its string alone.
constexpr RealKey kRealKeys[] = {
    {"duration", &ParticleDef::duration},
    {"emissionRate", &ParticleDef::emissionRate},
    {"life", &ParticleDef::life},
    {"lifeVariance", &ParticleDef::lifeVar},
    {"startSize", &ParticleDef::startSize},
    {"startSizeVariance", &ParticleDef::startSizeVar},
    {"endSize", &ParticleDef::endSize},
    {"endSizeVariance", &ParticleDef::endSizeVar},
    {"angle", &ParticleDef::angle},
    {"angleVariance", &ParticleDef::angleVar},
    {"startSpin", &ParticleDef::startSpin},
    {"startSpinVariance", &ParticleDef::startSpinVar},
    {"endSpin", &ParticleDef::endSpin},
    {"endSpinVariance", &ParticleDef::endSpinVar},
    {"speed", &ParticleDef::speed},
    {"speedVariance", &ParticleDef::speedVar},
    {"radialAcceleration", &ParticleDef::radialAccel},
    {"radialAccelerationVariance", &ParticleDef::radialAccelVar},
    {"tangentialAcceleration", &ParticleDef::tangentialAccel},
    {"tangentialAccelerationVariance", &ParticleDef::tangentialAccelVar},
    {"startRadius", &ParticleDef::startRadius},
    {"startRadiusVariance", &ParticleDef::startRadiusVar},
    {"endRadius", &ParticleDef::endRadius},
    {"endRadiusVariance", &ParticleDef::endRadiusVar},
    {"rotatePerSecond", &ParticleDef::rotatePerSecond},
    {"rotatePerSecondVariance", &ParticleDef::rotatePerSecondVar},
};

// The value is an array of four numbers, given in the order the Color4F constructor takes them.
struct ColorKey {
    const char* key;
    Color4F ParticleDef::*member;
};
constexpr ColorKey kColorKeys[] = {
    {"startColor", &ParticleDef::startColor},
    {"startColorVariance", &ParticleDef::startColorVar},
    {"endColor", &ParticleDef::endColor},
    {"endColorVariance", &ParticleDef::endColorVar},
};

// The value is an array of two numbers, x before y.
struct VecKey {
    const char* key;
    Vec2 ParticleDef::*member;
};
constexpr VecKey kVecKeys[] = {
    {"gravity", &ParticleDef::gravity},
    {"positionVariance", &ParticleDef::positionVar},
};

// Both element names are read the same way, so an integer element holding 1.5 yields 1.5; callers
// that need a whole number check for it themselves.
bool isNumberElement(const XMLElement* e) {
    return std::strcmp(e->Name(), "real") == 0 || std::strcmp(e->Name(), "integer") == 0;
}

// Takes the text only if strtod uses all of it apart from trailing blanks: "2.5 " gives 2.5, while
// "2.5px" and an element without text are refused. The isfinite test turns away "inf", "nan" and
// overflowing values such as 1e999. out may have been written even when the result is false, so
// use it only after true.
bool readNumber(const XMLElement* e, double& out) {
    if (!e || !isNumberElement(e)) return false;
    const char* text = e->GetText();
    if (!text) return false;
    char* end = nullptr;
    out = std::strtod(text, &end);
    while (end && (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')) ++end;
    return end != text && end && *end == '\0' && std::isfinite(out);
}

// Reads an <array> of exactly n numbers.
bool readNumbers(const XMLElement* e, float* out, int n) {
    if (!e || std::strcmp(e->Name(), "array") != 0) return false;
    int i = 0;
    for (const XMLElement* item = e->FirstChildElement(); item; item = item->NextSiblingElement()) {
        double d = 0;
        // Testing i before reading refuses a surplus item before anything is written past out[n -
        // 1]. On failure out may be partly filled.
        if (i >= n || !readNumber(item, d)) return false;
        out[i++] = static_cast<float>(d);
    }
    return i == n;
}

// Keeps references to the caller's file name and definition, so both must outlive the reader.
class DictReader {
public:
    DictReader(const std::string& fileName, ParticleDef& def) : fileName_(fileName), def_(def) {}

    // Goes through the number, colour and vector tables and then the keys with rules of their own,
    // returning at the first match. value is null when the key is the last element; the read
    // helpers treat that like a value of the wrong kind.
    void readEntry(const char* key, const XMLElement* value) {
        for (const RealKey& k : kRealKeys) {
            if (std::strcmp(key, k.key) != 0) continue;
            double d = 0;
            if (readNumber(value, d))
                def_.*k.member = static_cast<float>(d);
            else
                warn(key, "is not a number");
            // These two flags record that the key was present. Without them the emitter lets a
            // particle end with the spin or radius it started with.
            if (k.member == &ParticleDef::endSpin) def_.hasEndSpin = true;
            if (k.member == &ParticleDef::endRadius) def_.hasEndRadius = true;
            return;
        }
        for (const ColorKey& k : kColorKeys) {
            if (std::strcmp(key, k.key) != 0) continue;
            // Reading into a local buffer keeps a half-read array out of the definition.
            float c[4];
            if (readNumbers(value, c, 4))
                def_.*k.member = Color4F(c[0], c[1], c[2], c[3]);
            else
                warn(key, "is not an array of four numbers");
            return;
        }
        for (const VecKey& k : kVecKeys) {
            if (std::strcmp(key, k.key) != 0) continue;
            float v[2];
            if (readNumbers(value, v, 2))
                def_.*k.member = Vec2(v[0], v[1]);
            else
                warn(key, "is not an array of two numbers");
            return;
        }
        if (std::strcmp(key, "maxParticles") == 0) {
            double d = 0;
            // Accepts whole numbers from 1 up, so 0 and 250.5 are refused. The limit is applied
            // while the value is still a double, because casting something like 1e12 to int would
            // be undefined.
            if (readNumber(value, d) && d >= 1 && d == std::floor(d))
                def_.maxParticles = static_cast<int>(std::min<double>(d, kMaxParticlesLimit));
            else
                warn(key, "is not a positive integer");
            return;
        }
        if (std::strcmp(key, "texture") == 0) {
            readString(key, value, def_.texture);
            return;
        }
        if (std::strcmp(key, "emitterMode") == 0) {
            readChoice(key, value, "gravity", "radius", def_.mode, EmitterMode::Gravity, EmitterMode::Radius);
            return;
        }
        if (std::strcmp(key, "positionType") == 0) {
            readChoice(key, value, "free", "relative", def_.positionType, ParticlePositionType::Free,
                       ParticlePositionType::Relative);
            return;
        }
        if (std::strcmp(key, "blend") == 0) {
            readChoice(key, value, "normal", "additive", def_.blend, ParticleBlend::Normal, ParticleBlend::Additive);
            return;
        }
        // Unknown keys (including "format", checked by the caller) are ignored.
    }

private:
    void warn(const char* key, const char* what) {
        ENG_WARN("particles", "\"%s\": \"%s\" %s; default kept", fileName_.c_str(), key, what);
    }

    // Returns false and leaves out untouched when the element is absent or of another kind. A
    // string element without text counts as an empty string, not as an error.
    bool readString(const char* key, const XMLElement* value, std::string& out) {
        if (!value || std::strcmp(value->Name(), "string") != 0) {
            warn(key, "is not a string");
            return false;
        }
        out = value->GetText() ? value->GetText() : "";
        return true;
    }

    // Compares whole words with their case, so "Radius" does not match "radius". A word that
    // matches neither choice is warned about and leaves out as it was.
    template <class E>
    void readChoice(const char* key, const XMLElement* value, const char* first, const char* second, E& out,
                    E firstValue, E secondValue) {
        std::string s;
        if (!readString(key, value, s)) return;
        if (s == first)
            out = firstValue;
        else if (s == second)
            out = secondValue;
        else
            warn(key, "names no known choice");
    }

    const std::string& fileName_;
    ParticleDef& def_;
};

}  // namespace

// A negative rate asks for one derived from the pool: a full pool is replaced once per lifetime.
// With maxParticles 200 and life 4 that is 50 particles per second. A life of 0 cannot be divided
// by, so the particle count itself becomes the rate.
float ParticleDef::effectiveEmissionRate() const {
    if (emissionRate >= 0) return emissionRate;
    return life > 0 ? static_cast<float>(maxParticles) / life : static_cast<float>(maxParticles);
}

bool parseParticleDef(std::string_view text, const std::string& fileName, ParticleDef& out) {
    // Clears values left from an earlier use of out, so keys absent from the file end up with
    // their defaults.
    out = ParticleDef();
    tinyxml2::XMLDocument doc;
    // The length is passed along because a string_view need not end in a null character.
    ENG_FAIL_IF(doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS, false,
                "particle description \"%s\" is not well-formed XML (%s)", fileName.c_str(), doc.ErrorStr());
    const XMLElement* top = doc.RootElement();
    // The dict may be wrapped in a plist element or be the root itself.
    if (top && std::strcmp(top->Name(), "plist") == 0) top = top->FirstChildElement();
    ENG_FAIL_IF(!top || std::strcmp(top->Name(), "dict") != 0, false,
                "particle description \"%s\" has no top-level <dict>", fileName.c_str());

    DictReader reader(fileName, out);
    for (const XMLElement* key = top->FirstChildElement(); key; key = key->NextSiblingElement()) {
        if (std::strcmp(key->Name(), "key") != 0) continue;  // a stray value without its key
        const char* name = key->GetText() ? key->GetText() : "";
        const XMLElement* value = key->NextSiblingElement();
        if (std::strcmp(name, "format") == 0) {
            // f stays null when the value is absent, is not a string element or has no text, and
            // all three are refused like a wrong name.
            const char* f = value && std::strcmp(value->Name(), "string") == 0 ? value->GetText() : nullptr;
            if (!f || std::strcmp(f, kFormatName) != 0) {
                // Entries that stood before the format key have already been stored, so they are
                // wiped before the parse fails.
                out = ParticleDef();
                ENG_WARN("particles", "\"%s\" is not a \"%s\" description", fileName.c_str(), kFormatName);
                return false;
            }
        } else {
            reader.readEntry(name, value);
        }
        // Steps over the value just used so that the loop goes on at the next key. If another key
        // stands where the value should be, it is not skipped: in a run of key A, key B, value, A
        // goes without a value and B still gets its own.
        if (value && std::strcmp(value->Name(), "key") != 0) key = value;
    }
    // The emitter multiplies lifeVar by a random factor that can take either sign, so -2 and 2
    // mean the same spread and the positive form is kept.
    out.life = std::max(0.0f, out.life);
    out.lifeVar = std::fabs(out.lifeVar);
    return true;
}

}  // namespace eng
