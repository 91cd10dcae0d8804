// Sound effects, music and voice lines. Everything is written as 16-bit mono
// WAV bytes; the audio backend detects the content, so a file named ".mp3"
// that holds WAV bytes plays like any other.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "generator.h"

// runProgram passes this on so that the child gets the same environment. It is declared outside
// the namespace because inside it the name would mean another variable.
extern char** environ;

namespace cg {

namespace {

constexpr int kRate = 22050;

// Builds a 44-byte header followed by the samples. Numbers are shifted out low byte first, so the
// bytes are the same whatever the byte order of the machine.
std::vector<uint8_t> wavBytes(const std::vector<float>& samples, int rate) {
    std::vector<uint8_t> out;
    out.reserve(44 + samples.size() * 2);
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(t[i]));
    };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    uint32_t dataLen = static_cast<uint32_t>(samples.size() * 2);
    tag("RIFF");
    // This length leaves out the first 8 bytes of the file: 100 samples make 200 data bytes, so
    // 236 is written and the file is 244 bytes long.
    u32(36 + dataLen);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * 2));
    u16(2);
    u16(16);
    tag("data");
    u32(dataLen);
    for (float s : samples) {
        // Overlapping tones can add up beyond 1, and without the clamp such a sample would wrap
        // round to the other sign in the 16-bit cast.
        int v = static_cast<int>(std::lround(std::clamp(s, -1.f, 1.f) * 32767));
        u16(static_cast<uint16_t>(static_cast<int16_t>(v)));
    }
    return out;
}

// Phase counts whole cycles, not radians, and only its fraction matters. An unknown wave name
// falls through to the sine, so callers check names with knownWave first.
double oscillator(const std::string& wave, double phase) {
    double p = phase - std::floor(phase);
    if (wave == "square") return p < 0.5 ? 0.7 : -0.7;
    if (wave == "triangle") return 4 * std::fabs(p - 0.5) - 1;
    if (wave == "saw") return 2 * p - 1;
    return std::sin(2 * M_PI * p);
}

bool knownWave(const std::string& w) { return w == "sine" || w == "square" || w == "triangle" || w == "saw"; }

// Adds one tone into `buf` starting at `start` seconds.
void addTone(std::vector<float>& buf, double start, double len, double f0, double f1, const std::string& wave, double vol,
             const std::string& env) {
    size_t s0 = static_cast<size_t>(start * kRate), n = static_cast<size_t>(len * kRate);
    // The buffer only grows, and samples are added to what it holds, so tones may overlap and come
    // in any order.
    if (buf.size() < s0 + n) buf.resize(s0 + n, 0);
    double phase = 0;
    // The ramps avoid clicks at the edges. Their limits of a quarter and a third of the length
    // keep them from overlapping in short tones: 0.1 s gets 0.008 and 0.033 s.
    double attack = std::min(0.008, len / 4), release = std::min(0.06, len / 3);
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        double f = f0 + (f1 - f0) * (t / len);
        // The phase is summed sample by sample so that a glide stays smooth and ends on f1.
        // Multiplying f by t would overshoot: a one-second glide from 440 to 880 would end
        // sounding at 1320 Hz.
        phase += f / kRate;
        double a = 1;
        // A pluck decays to exp(-6), about 0.0025, by its end whatever its length; a swell rises
        // and falls as half a sine. Other names leave the level flat.
        if (env == "pluck") a = std::exp(-t * 6 / len);
        else if (env == "swell") a = std::sin(M_PI * t / len);
        if (t < attack) a *= t / attack;
        if (len - t < release) a *= (len - t) / release;
        buf[s0 + i] += static_cast<float>(oscillator(wave, phase) * vol * a);
    }
}

void addNoise(std::vector<float>& buf, double start, double len, double vol, double smooth, uint32_t seed) {
    size_t s0 = static_cast<size_t>(start * kRate), n = static_cast<size_t>(len * kRate);
    if (buf.size() < s0 + n) buf.resize(s0 + n, 0);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1, 1);
    // Each sample keeps the share k of the one before, which dulls the noise. At k = 1 no fresh
    // noise would enter and y would stay at 0, hence the limit of 0.99.
    double y = 0, k = std::clamp(smooth, 0.0, 0.99);
    double ramp = std::min(0.05, len / 4);
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        y = y * k + u(rng) * (1 - k);
        double a = std::min({1.0, t / ramp, (len - t) / ramp});
        // Smoothing also makes the noise weaker, so the gain grows with k to make up for some of
        // that: k = 0.5 doubles the level.
        buf[s0 + i] += static_cast<float>(y * vol * a * (1 + k * 2));
    }
}

// Only turns down: a buffer already below the peak keeps its level. With a peak of 0.8 and a
// loudest sample of 1.6, every sample is halved.
void normalize(std::vector<float>& buf, float peak) {
    float m = 0;
    for (float s : buf) m = std::max(m, std::fabs(s));
    if (m > peak && m > 0)
        for (float& s : buf) s *= peak / m;
}

bool endsWithAudio(const std::string& n) {
    auto ends = [&](const char* s) {
        std::string x(s);
        // The name must be longer than the ending, so a bare ".mp3" does not count; case matters
        // too.
        return n.size() > x.size() && n.compare(n.size() - x.size(), x.size(), x) == 0;
    };
    return ends(".mp3") || ends(".wav");
}

// "C5", "F#4", "Bb3" to Hz; false when not a note.
bool noteFreq(const std::string& s, double& f) {
    // Semitones above C, because octave numbers change at C and not at A.
    static const int kSemis[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (s.size() < 2 || s[0] < 'A' || s[0] > 'G') return false;
    int semi = kSemis[s[0] - 'A'];
    size_t i = 1;
    if (s[i] == '#') semi++, i++;
    else if (s[i] == 'b') semi--, i++;
    if (i >= s.size()) return false;
    int oct = s[i] - '0';
    // The octave is a single digit that must end the text, so "C10" and "C4x" are refused.
    if (oct < 0 || oct > 8 || i + 1 != s.size()) return false;
    // A4 gives 5 * 12 + 9 = 69, which is 440 Hz; Bb3 gives 4 * 12 + 10 = 58, about 233 Hz.
    int midi = (oct + 1) * 12 + semi;
    f = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    return true;
}

}  // namespace

bool generateSound(Generator& g, const Entry& e) {
    Reader r(e, g.diag());
    r.allow({"vol"});
    if (!endsWithAudio(e.name())) {
        r.error("sound needs a file name ending in .mp3 or .wav");
        return false;
    }
    // The error count is shared with other entries, so only its growth from here on tells whether
    // this sound is bad. Checking it after the loop lets one run report every bad line.
    int before = g.diag().errorCount();
    std::vector<float> buf;
    uint32_t seed = 1;
    for (const Entry& c : e.children) {
        Reader cr(c, g.diag());
        if (c.kind == "tone") {
            cr.allow({"at", "len", "freq", "to", "wave", "vol", "env"});
            double f0 = cr.num("freq", 440);
            std::string wave = cr.str("wave", "sine");
            if (!knownWave(wave)) cr.error("wave=" + wave + " is not sine, square, triangle or saw");
            // Without "to" the tone holds its pitch. The floor of 5 ms keeps zero and negative
            // lengths out of addTone, which turns the length into an unsigned sample count.
            addTone(buf, cr.num("at", 0), std::max(0.005, cr.num("len", 0.1)), f0, cr.num("to", f0), wave, cr.num("vol", 0.5),
                    cr.str("env", "flat"));
        } else if (c.kind == "noise") {
            cr.allow({"at", "len", "vol", "smooth"});
            // Each noise line of a sound gets its own seed, so two of them do not add up as the
            // same noise. Counting restarts with each sound, so other entries cannot change its
            // bytes.
            addNoise(buf, cr.num("at", 0), std::max(0.005, cr.num("len", 0.2)), cr.num("vol", 0.4), cr.num("smooth", 0.5), seed++);
        } else {
            cr.error("a sound holds tone and noise lines, not '" + c.kind + "'");
        }
    }
    if (buf.empty()) r.error("sound " + e.name() + " has no tone or noise");
    if (g.diag().errorCount() != before) return false;
    normalize(buf, static_cast<float>(r.num("vol", 0.8)));
    auto bytes = wavBytes(buf, kRate);
    return g.writeOutput(e.name(), bytes.data(), bytes.size(), e);
}

bool generateMusic(Generator& g, const Entry& e) {
    Reader r(e, g.diag());
    r.allow({"tempo", "repeat", "vol"});
    if (!endsWithAudio(e.name())) {
        r.error("music needs a file name ending in .mp3 or .wav");
        return false;
    }
    int before = g.diag().errorCount();
    // Seconds per beat: a tempo of 120 gives 0.5. The floor of 20 also keeps a zero tempo from
    // dividing by zero.
    double beat = 60.0 / std::max(20.0, r.num("tempo", 110));
    int repeat = std::max(1, r.integer("repeat", 1));
    std::vector<float> pattern;
    for (const Entry& t : e.children) {
        Reader tr(t, g.diag());
        if (t.kind != "track") {
            tr.error("music holds track lines, not '" + t.kind + "'");
            continue;
        }
        tr.allow({"wave", "vol", "notes", "env"});
        std::string wave = tr.str("wave", "triangle");
        if (!knownWave(wave)) tr.error("wave=" + wave + " is not sine, square, triangle or saw");
        std::istringstream in(tr.str("notes"));
        std::string tok;
        // Each track starts again at zero in the shared pattern, so tracks sound together and the
        // longest one sets the length.
        double at = 0;
        while (in >> tok) {
            // Bar marks are only for the reader of the notes and take no time.
            if (tok == "|") continue;
            double beats = 1;
            size_t colon = tok.find(':');
            // The part after the colon is a length in beats, one if absent. "C4+E4:2" at tempo 120
            // is a chord lasting one second.
            if (colon != std::string::npos) {
                if (!parseNumber(tok.substr(colon + 1), beats) || beats <= 0) tr.error("bad length in '" + tok + "'");
                tok = tok.substr(0, colon);
            }
            double len = beats * beat;
            if (tok != "r") {
                for (const auto& n : splitList(tok, '+')) {
                    double f;
                    if (!noteFreq(n, f)) {
                        tr.error("'" + n + "' is not a note (like C5, F#4, Bb3) or r");
                        continue;
                    }
                    // Notes stop at 95% of their length, so that repeated notes stay apart.
                    addTone(pattern, at, len * 0.95, f, f, wave, tr.num("vol", 0.3), tr.str("env", "pluck"));
                }
            }
            // Rests move the time on as notes do; the names of a chord share one start.
            at += len;
        }
        // Pads the gap after the last note and closing rests, so that a repeat starts on the beat.
        // One beat at tempo 120 sounds for 0.475 s but must fill 11025 samples.
        if (pattern.size() < static_cast<size_t>(at * kRate)) pattern.resize(static_cast<size_t>(at * kRate), 0);
    }
    if (pattern.empty()) r.error("music " + e.name() + " has no notes");
    if (g.diag().errorCount() != before) return false;
    std::vector<float> buf;
    for (int i = 0; i < repeat; ++i) buf.insert(buf.end(), pattern.begin(), pattern.end());
    normalize(buf, static_cast<float>(r.num("vol", 0.7)));
    auto bytes = wavBytes(buf, kRate);
    return g.writeOutput(e.name(), bytes.data(), bytes.size(), e);
}

// [SECTION] voices

namespace {

// The result names cache files that outlive the run, so a change to this function makes every
// cached clip miss.
uint64_t fnv1a(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

bool readAll(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    // A file no longer than a bare WAV header counts as a failure, though out has been filled by
    // then.
    return out.size() > 44;
}

// Runs a program and waits for it. No shell is involved, so quotes and other signs in a spoken
// line reach the program unchanged. Returns the exit code, or -1 when the program could not be
// started or waited for, or was ended by a signal.
int runProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // The pointers refer into args, which must stay unchanged until the program has been started;
    // the list itself has to end with a null.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Descriptors 1 and 2 are the child's output and error streams, silenced so that they do not
    // mix with the generator's own messages.
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The 16-bit mono samples of a WAV file and its rate; false when the bytes
// are not such a file.
bool decodeWav(const std::vector<uint8_t>& b, std::vector<float>& out, int& rate) {
    if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4)) return false;
    auto u16 = [&](size_t o) { return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8; };
    auto u32 = [&](size_t o) { return u16(o) | u16(o + 2) << 16; };
    int bits = 0, channels = 0;
    // Walks the chunks after the 12-byte file header, each with a 4-byte name and a 4-byte length,
    // since others may stand before the samples.
    for (size_t o = 12; o + 8 <= b.size();) {
        uint32_t len = u32(o + 4);
        if (!std::memcmp(&b[o], "fmt ", 4) && o + 24 <= b.size()) {
            channels = int(u16(o + 10));
            rate = int(u32(o + 12));
            bits = int(u16(o + 22));
        } else if (!std::memcmp(&b[o], "data", 4)) {
            // Both values are still 0 if no format chunk came first, so such a file is refused
            // too.
            if (bits != 16 || channels != 1) return false;
            // Streamed files may claim more data than they hold.
            size_t n = std::min<size_t>(len, b.size() - o - 8) / 2;
            out.resize(n);
            for (size_t i = 0; i < n; ++i) out[i] = static_cast<int16_t>(u16(o + 8 + i * 2)) / 32768.f;
            return true;
        }
        // Chunks are padded to an even length: one of 5 bytes is stepped over with 8 + 5 + 1 = 14.
        o += 8 + len + (len & 1);
    }
    return false;
}

// Cuts the silence the synthesiser leaves before and after the words, so a
// line's clip is as short as its words (keeping 40 ms at both ends).
std::vector<uint8_t> trimSilence(const std::vector<uint8_t>& wav) {
    std::vector<float> s;
    int rate = 0;
    // Whatever cannot be decoded, or holds nothing louder than the threshold, comes back
    // unchanged, so trimming never leaves an empty clip.
    if (!decodeWav(wav, s, rate) || s.empty()) return wav;
    size_t first = 0, last = s.size();
    const float kQuiet = 0.015f;
    while (first < s.size() && std::fabs(s[first]) < kQuiet) ++first;
    while (last > first && std::fabs(s[last - 1]) < kQuiet) --last;
    if (first >= last) return wav;
    size_t margin = static_cast<size_t>(rate * 0.04);
    // The indexes are unsigned, so the test keeps the start from wrapping below zero. At 22050 Hz
    // the margin is 882 samples.
    first = first > margin ? first - margin : 0;
    last = std::min(s.size(), last + margin);
    return wavBytes(std::vector<float>(s.begin() + long(first), s.begin() + long(last)), rate);
}

// A stand-in when the speech synthesiser is missing: one blip per word.
std::vector<uint8_t> toneVoice(const std::string& text, int pitch) {
    std::vector<float> buf;
    // Pitch 50 gives a base of 330 Hz.
    double at = 0, base = 180 + pitch * 3;
    std::istringstream in(text);
    std::string w;
    int i = 0;
    // No blip starts after 4 seconds, so a long text still gives a short clip.
    while (in >> w && at < 4) {
        double len = 0.08 + 0.02 * std::min<size_t>(w.size(), 8);
        // Blips start at 1, 1.08 and 1.16 times the base in turn and glide down to it.
        addTone(buf, at, len, base * (1 + 0.08 * (i++ % 3)), base, "triangle", 0.4, "swell");
        at += len + 0.05;
    }
    // A text without words still gets one tone, so the clip is never empty.
    if (buf.empty()) addTone(buf, 0, 0.3, base, base, "triangle", 0.4, "swell");
    return wavBytes(buf, kRate);
}

}  // namespace

// Tries the synthesiser once and remembers the answer, so the notice appears at most once.
bool Generator::speechAvailable() {
    if (speechChecked_) return haveSpeech_;
    speechChecked_ = true;
    haveSpeech_ = runProgram({opt_.espeak, "--version"}) == 0;
    if (!haveSpeech_) diag_.notice(opt_.espeak + " not found; voice lines are made as tones instead");
    return haveSpeech_;
}

// Works in three stages: check all entries and gather the jobs, make the clips on several threads,
// then write the files on the calling thread in the order given. Workers report failure only
// through Job::ok, so diagnostics and output stay on one thread.
bool generateVoices(Generator& g, const std::vector<const Entry*>& voices) {
    struct Job {
        const Entry* e;
        std::string text;
        VoiceStyle style;
        std::string cached;
        std::vector<uint8_t> bytes;
        bool ok = false;
    };
    std::vector<Job> jobs;
    int before = g.diag().errorCount();
    for (const Entry* e : voices) {
        Reader r(*e, g.diag());
        r.allow({"speaker", "speed"});
        if (!endsWithAudio(e->name())) {
            r.error("voice needs a file name ending in .mp3 or .wav");
            continue;
        }
        std::string who = r.str("speaker");
        auto it = g.voiceStyles().find(who);
        if (it == g.voiceStyles().end()) {
            r.error("speaker=" + who + " is not a character of characters.lc");
            continue;
        }
        if (e->words.size() != 2) {
            r.error("voice needs the file name and the words in quotes");
            continue;
        }
        Job j;
        j.e = e;
        j.text = e->words[1];
        j.style = it->second;
        j.style.speed = r.integer("speed", j.style.speed);  // a short line may speak faster
        jobs.push_back(std::move(j));
    }
    // One bad entry stops the batch before any speech is made.
    if (g.diag().errorCount() != before) return false;

    const GenOptions& opt = g.options();
    // Asked before the threads start, because speechAvailable changes members without a lock.
    const bool haveSpeech = g.speechAvailable();

    std::atomic<size_t> next{0};
    auto worker = [&] {
        // The atomic counter gives each index to one worker, and jobs no longer changes size, so
        // the workers need no lock for their entries.
        for (size_t i; (i = next++) < jobs.size();) {
            Job& j = jobs[i];
            if (!haveSpeech) {
                j.bytes = toneVoice(j.text, j.style.pitch);
                j.ok = true;
                continue;
            }
            // The key must hold everything that shapes the clip. If trimSilence changes, the
            // leading tag has to change too, or clips cut the old way would come back from the
            // cache.
            std::string key = "trim1|" + j.style.voice + "|" + std::to_string(j.style.pitch) + "|" + std::to_string(j.style.speed) + "|" + j.text;
            char hex[32];
            std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv1a(key)));
            std::string dir = opt.cacheDir.empty() ? opt.outDir : opt.cacheDir;
            std::string path = dir + "/voice-" + hex + ".wav";
            if (!opt.cacheDir.empty() && readAll(path, j.bytes)) {
                j.ok = true;
                continue;
            }
            // Two entries with the same words and style share one path, so the job index keeps
            // their temporary files apart.
            std::string tmp = path + ".tmp" + std::to_string(i);
            int rc = runProgram({opt.espeak, "-v", j.style.voice, "-p", std::to_string(j.style.pitch), "-s",
                                 std::to_string(j.style.speed), "-w", tmp, j.text});
            j.ok = rc == 0 && readAll(tmp, j.bytes);
            std::remove(tmp.c_str());
            if (!j.ok) continue;
            j.bytes = trimSilence(j.bytes);
            if (!opt.cacheDir.empty()) {
                // The trimmed clip is written under the temporary name and then renamed, so a
                // half-written file does not appear under the cache name. A failed write costs
                // only the cache entry, since the bytes are already in memory.
                std::ofstream f(tmp, std::ios::binary);
                f.write(reinterpret_cast<const char*>(j.bytes.data()), std::streamsize(j.bytes.size()));
                if (f.good()) {
                    f.close();
                    std::rename(tmp.c_str(), path.c_str());
                }
            }
        }
    };
    std::vector<std::thread> pool;
    // At most one thread per line: 8 allowed jobs and 3 lines start 3 threads. With no lines, one
    // worker starts and ends at once.
    int n = std::max(1, std::min<int>(opt.jobs, static_cast<int>(jobs.size())));
    for (int i = 0; i < n; ++i) pool.emplace_back(worker);
    for (auto& t : pool) t.join();

    bool ok = true;
    for (Job& j : jobs) {
        if (!j.ok) {
            g.diag().error(j.e->file, j.e->line, "espeak-ng failed to speak " + j.e->name());
            ok = false;
            continue;
        }
        // The write stands before "&& ok" so that an earlier failure does not skip the remaining
        // files.
        ok = g.writeOutput(j.e->name(), j.bytes.data(), j.bytes.size(), *j.e) && ok;
    }
    return ok;
}

}  // namespace cg
