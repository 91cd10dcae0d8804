// Turns parsed source entries into pack files. One run handles the entries
// of one source file (a "group"): the build runs one generator per source
// file, so editing a file regenerates only that file's outputs.
//
// Top-level kinds a source file may hold (each documented in docs/content.md):
//   image      a PNG picture drawn with the commands of draw_ops.h
//   layout     a layout file (.csb)
//   skeleton   a skeleton: <name>.json, <name>.atlas and its page <name>.png
//   particles  a particle description (.plist)
//   sheet      a sprite sheet: NAME.plist and its picture, frames from images
//   sound      a short sound effect made of tones and noise (WAV bytes)
//   music      a looping tune (WAV bytes)
//   voice      a voice line spoken by espeak-ng (WAV bytes)
//   file       a file copied as it is (real art beside the source file)
//   character  a person's colours and voice (only in characters.lc)
//   expect     inventory: what the game asks for (checked by the tests)
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "canvas.h"
#include "figure.h"
#include "source.h"

namespace cg {

struct VoiceStyle {
    std::string voice = "en";
    int pitch = 50;
    int speed = 160;
};

struct GenOptions {
    std::string outDir;      // the pack folder
    std::string cacheDir;    // voice cache (may be empty: no cache)
    std::string espeak = "espeak-ng";
    int jobs = 4;            // voices spoken at once
};

class Generator {
public:
    Generator(const GenOptions& opt, Diag& diag) : opt_(opt), diag_(diag) {}

    void setCharacters(const CharacterTable& chars, const std::map<std::string, VoiceStyle>& voices) {
        chars_ = chars;
        voices_ = voices;
    }

    // Generates every entry, then writes the files, each atomically. When
    // any entry failed (or an earlier run's error is in the diag) nothing is
    // written. Returns false then.
    bool run(const std::vector<Entry>& entries);

    // Files written (pack-relative names), in the order written.
    const std::vector<std::string>& outputs() const { return outputs_; }
    // Pictures drawn so far, by file name (for `paste` and the tests).
    const std::map<std::string, Canvas>& pictures() const { return pictures_; }

    // Queues bytes for the pack (run() writes them) and records the name; a
    // name made twice in one run is an error.
    bool writeOutput(const std::string& name, const void* data, size_t size, const Entry& e);
    bool writePicture(const std::string& name, const Canvas& c, const Entry& e);

    // Whether the speech synthesiser runs; checked once per generator, and
    // its absence is said once (voices then become tones).
    bool speechAvailable();

    Diag& diag() { return diag_; }
    const GenOptions& options() const { return opt_; }
    const CharacterTable& characters() const { return chars_; }
    const std::map<std::string, VoiceStyle>& voiceStyles() const { return voices_; }

private:
    bool genImage(const Entry& e);
    bool genLayout(const Entry& e);
    bool genParticles(const Entry& e);
    bool genFile(const Entry& e);
    bool commit();

    struct Pending {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string file;
        int line;
    };
    std::vector<Pending> pending_;

    GenOptions opt_;
    Diag& diag_;
    CharacterTable chars_;
    std::map<std::string, VoiceStyle> voices_;
    std::vector<std::string> outputs_;
    std::map<std::string, Canvas> pictures_;
    bool speechChecked_ = false;
    bool haveSpeech_ = false;
};

// The other kinds live in their own files.
bool generateSkeleton(Generator& g, const Entry& e);
bool generateSound(Generator& g, const Entry& e);
bool generateMusic(Generator& g, const Entry& e);
bool generateSheet(Generator& g, const Entry& e);
// Voices of one file are spoken together (in parallel, cached).
bool generateVoices(Generator& g, const std::vector<const Entry*>& voices);

// Text as XML character data (the property lists the generator writes).
std::string xmlEscape(const std::string& s);

// Reads `character` entries: looks and voices.
void readCharacterFile(const std::vector<Entry>& entries, CharacterTable& chars, std::map<std::string, VoiceStyle>& voices,
                       Diag& diag);

// Draws one `image` entry (size from its words, then its commands).
bool drawImageEntry(const Entry& e, const CharacterTable& chars, const std::map<std::string, Canvas>& earlier, Canvas& out,
                    Diag& diag);

}  // namespace cg
