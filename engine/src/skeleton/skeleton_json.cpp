// Reads the skeleton data file (docs/formats/skeleton.md) with the JSON
// library's On-Demand API. Each object is read in one pass into the plain
// values below (a member may come in any order), then checked and applied
// in the order the format defines: bones, slots, skins, animations.
#include <algorithm>
#include <cstdarg>
#include <utility>

#include "core/json_document.h"
#include "engine/core/asset_misses.h"
#include "engine/core/file_utils.h"
#include "engine/core/log.h"
#include "engine/skeleton/skeleton_data.h"

namespace eng {

namespace {

namespace od = simdjson::ondemand;
using json::forEachElement;
using json::forEachMember;
using json::skipChecked;
using simdjson::error_code;

// One member's value as read: a scalar, or an array of numbers (colours).
struct Member {
    // Absent is the state of a key that was not in the object. It lets the apply step tell a
    // missing value, which quietly takes its default, from one of the wrong type, which is warned
    // about.
    enum class Kind { Absent, Null, Bool, Number, String, Numbers, Other } kind = Kind::Absent;
    double number = 0;
    std::string text;
    std::vector<double> numbers;  // Numbers: every element was a number
};

// Reads any value into `m` (arrays of numbers kept, other structures only
// checked).
error_code readMember(od::value& v, Member& m) {
    od::json_type type;
    if (error_code e = v.type().get(type)) return e;
    switch (type) {
        case od::json_type::null:
            m.kind = Member::Kind::Null;
            // The value isn't needed, but it is still walked through so that malformed JSON is
            // noticed.
            return skipChecked(v);
        case od::json_type::boolean:
            m.kind = Member::Kind::Bool;
            return skipChecked(v);
        case od::json_type::number:
            m.kind = Member::Kind::Number;
            if (error_code e = v.get_double().get(m.number)) return e;
            // A number that isn't finite is returned as an error, which fails the whole document
            // and not just this member.
            return std::isfinite(m.number) ? simdjson::SUCCESS : simdjson::NUMBER_ERROR;
        case od::json_type::string: {
            m.kind = Member::Kind::String;
            std::string_view text;
            if (error_code e = v.get_string().get(text)) return e;
            // The view points into the parser's own buffer, so the text is copied to last until
            // the apply step.
            m.text.assign(text);
            return simdjson::SUCCESS;
        }
        case od::json_type::array:
            m.kind = Member::Kind::Numbers;
            m.numbers.clear();
            // The kind starts as Numbers, and a single other element turns it into Other for good.
            // An empty array stays Numbers with no entries, so users have to check the size as
            // well.
            return forEachElement(v, [&](od::value& element, od::json_type) {
                Member inner;
                error_code e = readMember(element, inner);
                if (inner.kind == Member::Kind::Number)
                    m.numbers.push_back(inner.number);
                else
                    m.kind = Member::Kind::Other;
                return e;
            });
        case od::json_type::object:
            m.kind = Member::Kind::Other;
            return skipChecked(v);
    }
    return simdjson::INCORRECT_TYPE;
}

bool isArray(od::value& v, error_code& e) {
    od::json_type type = od::json_type::null;
    // Looks at the type without consuming the value. False can also mean a read error, so callers
    // test e before they treat the value as something other than an array.
    e = v.type().get(type);
    return !e && type == od::json_type::array;
}

// Reads the named members of one object; the rest is checked and skipped.
template <size_t N>
error_code readMembers(od::value& v, const char* const (&names)[N], Member (&out)[N]) {
    // The two arrays run in parallel: the value of names[i] lands in out[i]. When a key is
    // repeated, the later value overwrites the earlier one.
    return forEachMember(v, [&](std::string_view key, od::value& value) {
        for (size_t i = 0; i < N; ++i)
            if (key == names[i]) return readMember(value, out[i]);
        return skipChecked(value);
    });
}

// An entry of an array of objects as read, or a non-object (reported).
struct Bone {
    // False marks an entry that wasn't an object. It still takes its place in the list, so the
    // numbers in warnings match positions in the file.
    bool object = false;
    Member name, parent, length, x, y, rotation, scaleX, scaleY;
};
struct Slot {
    bool object = false;
    Member name, bone, color, attachment;
};
struct Attachment {
    bool object = false;
    Member slot, name, region, width, height, x, y, rotation, scaleX, scaleY;
};
struct SkinEntry {
    bool object = false;
    Member name;
    // Two flags, so that a missing list, which is fine, can be told from one of the wrong type,
    // which is warned about.
    bool hasAttachments = false, attachmentsIsArray = false;
    std::vector<Attachment> attachments;
};
// One key of a timeline: [time, values...], [time, name], [time, [r, g, b, a]].
struct Key {
    // False when the row wasn't an array. The row is kept so that key numbers in warnings match
    // the file.
    bool array = false;
    std::vector<Member> items;
};
struct Timeline {
    bool object = false;
    Member type, bone, slot;
    bool hasKeys = false, keysIsArray = false;
    std::vector<Key> keys;
};
struct AnimationEntry {
    bool object = false;
    Member name, duration;
    bool timelinesIsArray = false;
    std::vector<Timeline> timelines;
};

}  // namespace

// Works in two phases. The read functions fill the lists below and leave the skeleton data alone;
// only when the whole text has parsed do the apply functions check the entries and write to it.
// The lists are not reset between runs, so one reader serves one document.
class SkeletonJsonReader {
public:
    SkeletonJsonReader(SkeletonData& data, float scale, std::string source)
        : d_(data), scale_(scale), source_(std::move(source)) {}

    bool read(const std::string& text);

private:
    error_code readDocument(od::document& doc);
    error_code topValue(std::string_view key, od::value& value);
    template <class Entry, class ReadEntry>
    error_code readList(od::value& v, std::vector<Entry>& out, ReadEntry&& readEntry);
    error_code readBone(od::value& v, Bone& b);
    error_code readSlot(od::value& v, Slot& s);
    error_code readSkin(od::value& v, SkinEntry& s);
    error_code readAnimation(od::value& v, AnimationEntry& a);
    error_code readTimeline(od::value& v, Timeline& t);

    // The document as read, checked and applied; false when it has no bone.
    bool apply();
    void applyBones(const std::vector<Bone>& list);
    void applySlots(const std::vector<Slot>& list);
    void applySkins(const std::vector<SkinEntry>& list);
    void applyAnimations(const std::vector<AnimationEntry>& list);
    bool applyTimeline(const Timeline& t, const std::string& where, SkeletonTimeline& out, float& lastTime);

    float number(const Member& m, const char* key, float fallback, const std::string& where) {
        // Null counts as absent, so both take the fallback without a warning. A wrong type takes
        // it too, but is reported.
        if (m.kind == Member::Kind::Absent || m.kind == Member::Kind::Null) return fallback;
        if (m.kind != Member::Kind::Number) {
            warn("%s: \"%s\" is not a number", where.c_str(), key);
            return fallback;
        }
        return static_cast<float>(m.number);
    }
    // An empty result stands for absent, null or a wrong type, so callers test for empty. The
    // required flag only decides whether absence is reported.
    std::string string(const Member& m, const char* key, const std::string& where, bool required) {
        if (m.kind == Member::Kind::Absent || m.kind == Member::Kind::Null) {
            if (required) warn("%s: \"%s\" is missing", where.c_str(), key);
            return {};
        }
        if (m.kind != Member::Kind::String) {
            warn("%s: \"%s\" is not a string", where.c_str(), key);
            return {};
        }
        return m.text;
    }
    static bool color(const Member& m, Color4F& out) {
        if (m.kind != Member::Kind::Numbers || m.numbers.size() != 4) return false;
        float c[4];
        // Colours are written as 0 to 255 and kept as 0 to 1: 51 becomes 0.2, and 300 is clamped
        // to 1. When the value isn't four numbers, the function has already returned and out is
        // unchanged.
        for (size_t i = 0; i < 4; ++i) c[i] = std::clamp(static_cast<float>(m.numbers[i]) / 255.0f, 0.0f, 1.0f);
        out = {c[0], c[1], c[2], c[3]};
        return true;
    }
    // Said once the whole file has been read (a damaged file gets one
    // warning, not these too).
    void warn(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, fmt);
        // Formatted at once, because the arguments are often c_str pointers into strings that are
        // gone by the time of the flush.
        warnings_.push_back(detail::vformatMessage(fmt, args));
        va_end(args);
    }
    void flushWarnings() {
        for (const std::string& w : warnings_) ENG_WARN("skeleton", "%s: %s", source_.c_str(), w.c_str());
        warnings_.clear();
    }

    SkeletonData& d_;
    float scale_;
    std::string source_;  // names the file (or the skeleton) in warnings
    std::vector<std::string> warnings_;
    std::string failure_;  // why the document is refused beyond its JSON
    // Kept apart from other read errors so that a top-level value of the wrong type gets its own
    // message.
    bool notObject_ = false;
    Member format_, version_;
    bool hasBones_ = false;
    // These are raw entries as read. The lists of the same kind in d_ hold only those that passed
    // the checks, so positions in the two can differ.
    std::vector<Bone> bones_;
    std::vector<Slot> slots_;
    std::vector<SkinEntry> skins_;
    std::vector<AnimationEntry> animations_;
};

// Returns false when the document is refused. The checks run from the most basic to the most
// specific, so one cause of refusal is reported, and every path ends in flushWarnings.
bool SkeletonJsonReader::read(const std::string& text) {
    std::string why;
    const error_code e = json::readDocument(text, [&](od::document& doc) { return readDocument(doc); }, why);
    bool ok = false;
    // Tested before e, since this case also sets e and would otherwise get the general message.
    if (notObject_) {
        warn("not a JSON object (damaged file)");
    } else if (e) {
        warn("damaged file: %s", why.c_str());
    } else if (format_.kind != Member::Kind::Absent &&
               (format_.kind != Member::Kind::String || format_.text != "lumora-skeleton")) {
        // A missing "format" is accepted; a different one refuses the file before anything is
        // applied.
        warn("\"format\" is not \"lumora-skeleton\"");
    } else {
        // A newer version only warns and is then loaded like version 1. A missing version says
        // nothing.
        if (version_.kind == Member::Kind::Number && version_.number > 1)
            warn("version %g is newer than 1; unknown keys are ignored", version_.number);
        ok = apply();
    }
    flushWarnings();
    return ok;
}

bool SkeletonJsonReader::apply() {
    if (!hasBones_ || bones_.empty()) {
        warn("no \"bones\" array");
        return false;
    }
    // The order matters because names are resolved against what is already in d_: slots look up
    // bones, skins look up slots, and timelines look up both.
    applyBones(bones_);
    // The list can have entries and still give no bone, if each one was rejected.
    if (d_.bones_.empty()) {
        warn("no usable bone");
        return false;
    }
    applySlots(slots_);
    applySkins(skins_);
    // Skeleton::getAttachment uses the default skin without a null check, so there has to be one.
    // If the file only has a skin "red", an empty "default" is added at index 1.
    if (!d_.defaultSkin_) {
        d_.skinIndex_["default"] = static_cast<int>(d_.skins_.size());
        d_.skins_.push_back(std::make_unique<Skin>("default"));
        // The skin itself is owned by a unique_ptr, so this plain pointer stays valid when the
        // list grows.
        d_.defaultSkin_ = d_.skins_.back().get();
    }
    applyAnimations(animations_);
    return true;
}

error_code SkeletonJsonReader::readDocument(od::document& doc) {
    od::object top;
    if (error_code e = doc.get_object().get(top)) {
        if (e == simdjson::INCORRECT_TYPE) notObject_ = true;
        return e;
    }
    if (error_code e = forEachMember(top, [&](std::string_view key, od::value& value) { return topValue(key, value); }))
        return e;
    return json::checkEnd(doc);
}

error_code SkeletonJsonReader::topValue(std::string_view key, od::value& value) {
    if (key == "format") return readMember(value, format_);
    if (key == "version") return readMember(value, version_);
    if (key != "bones" && key != "slots" && key != "skins" && key != "animations") return skipChecked(value);
    error_code e = simdjson::SUCCESS;
    if (!isArray(value, e)) {
        // A repeated key replaces the earlier one, even with a wrong type: a bones array followed
        // by "bones": 5 ends up as having no bones.
        if (key == "bones") hasBones_ = false, bones_.clear();
        return e ? e : skipChecked(value);
    }
    if (key == "bones") {
        hasBones_ = true;
        return readList(value, bones_, [&](od::value& v, Bone& b) { return readBone(v, b); });
    }
    if (key == "slots") return readList(value, slots_, [&](od::value& v, Slot& s) { return readSlot(v, s); });
    if (key == "skins") return readList(value, skins_, [&](od::value& v, SkinEntry& s) { return readSkin(v, s); });
    // The test above let only four keys through, so what is left here is "animations".
    return readList(value, animations_, [&](od::value& v, AnimationEntry& a) { return readAnimation(v, a); });
}

template <class Entry, class ReadEntry>
error_code SkeletonJsonReader::readList(od::value& v, std::vector<Entry>& out, ReadEntry&& readEntry) {
    // Cleared so that a repeated key replaces the earlier list instead of adding to it.
    out.clear();
    return forEachElement(v, [&](od::value& element, od::json_type type) {
        // Added before the type is tested, so a non-object keeps its position with object left
        // false.
        out.emplace_back();
        if (type != od::json_type::object) return skipChecked(element);
        out.back().object = true;
        // The reference to the last entry holds during this call because nothing else is added to
        // out until it returns.
        return readEntry(element, out.back());
    });
}

error_code SkeletonJsonReader::readBone(od::value& v, Bone& b) {
    // The order here must match the numbered moves below: "parent" is second, so it arrives in
    // m[1]. A new key needs a change in both places.
    static constexpr const char* kNames[] = {"name", "parent", "length", "x", "y", "rotation", "scaleX", "scaleY"};
    Member m[std::size(kNames)];
    if (error_code e = readMembers(v, kNames, m)) return e;
    b.name = std::move(m[0]), b.parent = std::move(m[1]), b.length = std::move(m[2]), b.x = std::move(m[3]);
    b.y = std::move(m[4]), b.rotation = std::move(m[5]), b.scaleX = std::move(m[6]), b.scaleY = std::move(m[7]);
    return simdjson::SUCCESS;
}

error_code SkeletonJsonReader::readSlot(od::value& v, Slot& s) {
    // Matched by position with the moves below, as in readBone: "color" is third and arrives in
    // m[2].
    static constexpr const char* kNames[] = {"name", "bone", "color", "attachment"};
    Member m[std::size(kNames)];
    if (error_code e = readMembers(v, kNames, m)) return e;
    s.name = std::move(m[0]), s.bone = std::move(m[1]), s.color = std::move(m[2]), s.attachment = std::move(m[3]);
    return simdjson::SUCCESS;
}

// Goes through the members itself because "attachments" is a list of objects, which a Member can't
// hold.
error_code SkeletonJsonReader::readSkin(od::value& v, SkinEntry& s) {
    return forEachMember(v, [&](std::string_view key, od::value& value) -> error_code {
        if (key == "name") return readMember(value, s.name);
        if (key != "attachments") return skipChecked(value);
        s.hasAttachments = true;
        error_code e = simdjson::SUCCESS;
        // Stored before the error test; when e is set the whole read fails, so the flag no longer
        // matters.
        s.attachmentsIsArray = isArray(value, e);
        if (e) return e;
        if (!s.attachmentsIsArray) return skipChecked(value);
        return readList(value, s.attachments, [](od::value& entry, Attachment& a) {
            // Matched by position as well: "x" is sixth and arrives in m[5], "scaleY" is last and
            // arrives in m[9].
            static constexpr const char* kNames[] = {"slot", "name", "region", "width", "height",
                                                     "x",    "y",    "rotation", "scaleX", "scaleY"};
            Member m[std::size(kNames)];
            if (error_code e = readMembers(entry, kNames, m)) return e;
            a.slot = std::move(m[0]), a.name = std::move(m[1]), a.region = std::move(m[2]);
            a.width = std::move(m[3]), a.height = std::move(m[4]), a.x = std::move(m[5]), a.y = std::move(m[6]);
            a.rotation = std::move(m[7]), a.scaleX = std::move(m[8]), a.scaleY = std::move(m[9]);
            return simdjson::SUCCESS;
        });
    });
}

error_code SkeletonJsonReader::readAnimation(od::value& v, AnimationEntry& a) {
    return forEachMember(v, [&](std::string_view key, od::value& value) -> error_code {
        if (key == "name") return readMember(value, a.name);
        if (key == "duration") return readMember(value, a.duration);
        if (key != "timelines") return skipChecked(value);
        error_code e = simdjson::SUCCESS;
        a.timelinesIsArray = isArray(value, e);
        if (e) return e;
        if (!a.timelinesIsArray) return skipChecked(value);
        // The timelines are only collected here. Their targets can't be resolved yet, since bones
        // and slots may come later in the file.
        return readList(value, a.timelines, [&](od::value& t, Timeline& out) { return readTimeline(t, out); });
    });
}

// Rows are kept in general form, because "type" may follow "keys" and only the type tells what a
// row must contain. applyTimeline judges them later.
error_code SkeletonJsonReader::readTimeline(od::value& v, Timeline& t) {
    return forEachMember(v, [&](std::string_view key, od::value& value) -> error_code {
        if (key == "type") return readMember(value, t.type);
        if (key == "bone") return readMember(value, t.bone);
        if (key == "slot") return readMember(value, t.slot);
        if (key != "keys") return skipChecked(value);
        t.hasKeys = true;
        error_code e = simdjson::SUCCESS;
        t.keysIsArray = isArray(value, e);
        if (e) return e;
        if (!t.keysIsArray) return skipChecked(value);
        // A repeated "keys" member starts over, as readList does for the other lists.
        t.keys.clear();
        return forEachElement(value, [&](od::value& row, od::json_type) -> error_code {
            t.keys.emplace_back();
            // The reference stays valid while the row is read, since t.keys grows only at the next
            // row.
            Key& k = t.keys.back();
            error_code rowError = simdjson::SUCCESS;
            k.array = isArray(row, rowError);
            if (rowError) return rowError;
            if (!k.array) return skipChecked(row);
            return forEachElement(row, [&](od::value& item, od::json_type) {
                k.items.emplace_back();
                // For the row [0.5, [255, 0, 0, 255]] this gives two items: a Number and a Numbers
                // with four entries.
                return readMember(item, k.items.back());
            });
        });
    });
}

// Adds the usable bones to d_ in file order. A skipped bone isn't in the index, so bones that name
// it as parent are skipped in turn.
void SkeletonJsonReader::applyBones(const std::vector<Bone>& list) {
    for (size_t i = 0; i < list.size(); ++i) {
        const Bone& b = list[i];
        std::string where = "bone " + std::to_string(i);
        if (!b.object) {
            warn("%s is not an object", where.c_str());
            continue;
        }
        BoneData bone;
        bone.name = string(b.name, "name", where, true);
        // A missing name or one of the wrong type has already been reported by string(), so
        // nothing is added here.
        if (bone.name.empty()) continue;
        where = "bone \"" + bone.name + "\"";
        if (d_.boneIndex_.count(bone.name)) {
            warn("%s is defined twice; the second is skipped", where.c_str());
            continue;
        }
        std::string parent = string(b.parent, "parent", where, false);
        if (!parent.empty()) {
            // Only bones accepted so far can be found, so a parent always has a lower index than
            // its child. updateWorldTransform depends on this order, and it also rules out loops
            // and a bone that is its own parent.
            bone.parent = d_.findBoneIndex(parent);
            if (bone.parent < 0) {
                warn("%s: parent \"%s\" is not an earlier bone; skipped", where.c_str(), parent.c_str());
                continue;
            }
        }
        // The load scale applies to lengths and positions, not to angles or scale factors: at
        // scale 0.5 an x of 40 becomes 20 while a rotation of 40 stays.
        bone.length = number(b.length, "length", 0, where) * scale_;
        bone.x = number(b.x, "x", 0, where) * scale_;
        bone.y = number(b.y, "y", 0, where) * scale_;
        bone.rotation = number(b.rotation, "rotation", 0, where);
        bone.scaleX = number(b.scaleX, "scaleX", 1, where);
        bone.scaleY = number(b.scaleY, "scaleY", 1, where);
        // The index counts accepted bones only. If the second of three entries is skipped, the
        // third gets index 1.
        bone.index = static_cast<int>(d_.bones_.size());
        // Must come before the push, which moves the name out of bone.
        d_.boneIndex_[bone.name] = bone.index;
        d_.bones_.push_back(std::move(bone));
    }
}

void SkeletonJsonReader::applySlots(const std::vector<Slot>& list) {
    for (size_t i = 0; i < list.size(); ++i) {
        const Slot& s = list[i];
        std::string where = "slot " + std::to_string(i);
        if (!s.object) {
            warn("%s is not an object", where.c_str());
            continue;
        }
        SlotData slot;
        slot.name = string(s.name, "name", where, true);
        if (slot.name.empty()) continue;
        where = "slot \"" + slot.name + "\"";
        if (d_.slotIndex_.count(slot.name)) {
            warn("%s is defined twice; the second is skipped", where.c_str());
            continue;
        }
        std::string bone = string(s.bone, "bone", where, true);
        slot.bone = d_.findBoneIndex(bone);
        if (slot.bone < 0) {
            // An empty bone name was reported by string() above, so this only speaks up for a name
            // that isn't known.
            if (!bone.empty()) warn("%s: unknown bone \"%s\"; skipped", where.c_str(), bone.c_str());
            continue;
        }
        // A bad colour costs only the colour: the slot is kept with its default. Unlike the number
        // members, a null here is reported.
        if (s.color.kind != Member::Kind::Absent && !color(s.color, slot.color))
            warn("%s: \"color\" is not [r, g, b, a]", where.c_str());
        // Not checked here, because the skins are applied after the slots. The name is looked up
        // when a skeleton takes its setup pose.
        slot.attachmentName = string(s.attachment, "attachment", where, false);
        slot.index = static_cast<int>(d_.slots_.size());
        d_.slotIndex_[slot.name] = slot.index;
        d_.slots_.push_back(std::move(slot));
    }
}

void SkeletonJsonReader::applySkins(const std::vector<SkinEntry>& list) {
    // May be null. Then the region checks are skipped, sizes come from the file alone and region
    // indexes are -1.
    Atlas* atlas = d_.atlas_.get();
    for (size_t i = 0; i < list.size(); ++i) {
        const SkinEntry& s = list[i];
        std::string where = "skin " + std::to_string(i);
        if (!s.object) {
            warn("%s is not an object", where.c_str());
            continue;
        }
        std::string name = string(s.name, "name", where, true);
        if (name.empty()) continue;
        where = "skin \"" + name + "\"";
        // A second skin of the same name is dropped whole; its attachments are not merged into the
        // first.
        if (d_.skinIndex_.count(name)) {
            warn("%s is defined twice; the second is skipped", where.c_str());
            continue;
        }
        auto skin = std::make_unique<Skin>(name);
        // The skin is still added, only without attachments, so it can be found by name.
        if (s.hasAttachments && !s.attachmentsIsArray) warn("%s: \"attachments\" is not an array", where.c_str());
        for (size_t k = 0; k < s.attachments.size(); ++k) {
            const Attachment& a = s.attachments[k];
            std::string at = where + " entry " + std::to_string(k);
            if (!a.object) {
                warn("%s is not an object", at.c_str());
                continue;
            }
            std::string slotName = string(a.slot, "slot", at, true);
            std::string attName = string(a.name, "name", at, true);
            if (slotName.empty() || attName.empty()) continue;
            int slot = d_.findSlotIndex(slotName);
            if (slot < 0) {
                warn("%s: unknown slot \"%s\"; skipped", at.c_str(), slotName.c_str());
                continue;
            }
            std::string region = string(a.region, "region", at, false);
            // The region name defaults to the attachment's name, so a file needs "region" only
            // where the two differ.
            if (region.empty()) region = attName;
            const AtlasRegion* r = atlas ? atlas->findRegion(region) : nullptr;
            if (atlas && !r) warn("%s: region \"%s\" is not in the atlas", at.c_str(), region.c_str());
            // The size defaults to that of the atlas region and is 0 if there is none. The load
            // scale follows below: a region 64 wide at scale 0.5 gives a width of 32.
            const float w = number(a.width, "width", r ? static_cast<float>(r->width) : 0, at);
            const float h = number(a.height, "height", r ? static_cast<float>(r->height) : 0, at);
            auto att = std::make_unique<RegionAttachment>(
                attName, region, number(a.x, "x", 0, at) * scale_, number(a.y, "y", 0, at) * scale_,
                number(a.rotation, "rotation", 0, at), number(a.scaleX, "scaleX", 1, at),
                number(a.scaleY, "scaleY", 1, at), w * scale_, h * scale_);
            // A region missing from the atlas gives -1 here, but the attachment is kept and still
            // found by name.
            att->setRegionIndex(atlas ? atlas->findRegionIndex(region) : -1);
            // addAttachment refuses a second entry for the same slot and name, so the first one
            // stays.
            if (!skin->addAttachment(slot, std::move(att)))
                warn("%s: \"%s\" for slot \"%s\" is defined twice", at.c_str(), attName.c_str(), slotName.c_str());
        }
        d_.skinIndex_[name] = static_cast<int>(d_.skins_.size());
        d_.skins_.push_back(std::move(skin));
        // The pointer refers to the skin object, not to the list element, so skins added later
        // don't disturb it.
        if (name == "default") d_.defaultSkin_ = d_.skins_.back().get();
    }
}

// Fills out and returns true if at least one key is usable. On false, out may be half filled and
// the caller drops it. lastTime is shared by the timelines of one animation and only grows.
bool SkeletonJsonReader::applyTimeline(const Timeline& t, const std::string& where, SkeletonTimeline& out,
                                       float& lastTime) {
    std::string type = string(t.type, "type", where, true);
    struct TypeName {
        const char* name;
        SkeletonTimelineType type;
        // Tells whether the target is named by "bone" or by "slot"; the other member is not looked
        // at.
        bool bone;
    };
    static constexpr TypeName kTypes[] = {
        {"rotation", SkeletonTimelineType::Rotation, true},   {"translation", SkeletonTimelineType::Translation, true},
        {"scale", SkeletonTimelineType::Scale, true},         {"attachment", SkeletonTimelineType::Attachment, false},
        {"color", SkeletonTimelineType::Color, false},
    };
    const TypeName* kind = nullptr;
    for (const TypeName& k : kTypes)
        if (type == k.name) kind = &k;
    if (!kind) {
        // An empty type was already reported by string(), so only a real but unknown name is
        // reported here.
        if (!type.empty()) warn("%s: unknown type \"%s\"; skipped", where.c_str(), type.c_str());
        return false;
    }
    out.type = kind->type;
    std::string targetName = string(kind->bone ? t.bone : t.slot, kind->bone ? "bone" : "slot", where, true);
    out.target = kind->bone ? d_.findBoneIndex(targetName) : d_.findSlotIndex(targetName);
    if (out.target < 0) {
        if (!targetName.empty())
            warn("%s: unknown %s \"%s\"; skipped", where.c_str(), kind->bone ? "bone" : "slot", targetName.c_str());
        return false;
    }
    if (!t.hasKeys || !t.keysIsArray || t.keys.empty()) {
        warn("%s: no \"keys\" array; skipped", where.c_str());
        return false;
    }
    const int count = SkeletonTimeline::valueCount(out.type);
    // Only translation values are lengths. Scaling angles, factors or colours would change the
    // pose itself.
    const float lengthScale = out.type == SkeletonTimelineType::Translation ? scale_ : 1.0f;
    for (size_t k = 0; k < t.keys.size(); ++k) {
        const Key& key = t.keys[k];
        const std::vector<Member>& items = key.items;
        // A row has to begin with its time as a number, whatever the type.
        bool ok = key.array && !items.empty() && items[0].kind == Member::Kind::Number;
        float time = ok ? static_cast<float>(items[0].number) : 0;
        float values[4] = {0, 0, 0, 0};
        std::string name;
        // keyAt does a binary search, so times must not go down. Equal times are allowed and make
        // a jump. The comparison is with the last accepted key: of 0, 2, 1, 3 only the 1 is
        // dropped.
        if (ok && (time < 0 || (!out.times.empty() && time < out.times.back()))) ok = false;
        if (ok && out.type == SkeletonTimelineType::Attachment) {
            // A null name is valid and is stored as an empty one, which clears the slot when the
            // key is applied.
            ok = items.size() == 2 && (items[1].kind == Member::Kind::String || items[1].kind == Member::Kind::Null);
            if (ok && items[1].kind == Member::Kind::String) name = items[1].text;
        } else if (ok && out.type == SkeletonTimelineType::Color) {
            Color4F c;
            // The four channels come as one nested array, so the row has two items, not five.
            // color() brings them to 0 to 1.
            ok = items.size() == 2 && color(items[1], c);
            values[0] = c.r, values[1] = c.g, values[2] = c.b, values[3] = c.a;
        } else if (ok) {
            // The length must match exactly: a translation row is [time, x, y], so two or four
            // items are rejected.
            ok = items.size() == static_cast<size_t>(count) + 1;
            for (int v = 0; ok && v < count; ++v) {
                ok = items[static_cast<size_t>(v) + 1].kind == Member::Kind::Number;
                if (ok) values[v] = static_cast<float>(items[static_cast<size_t>(v) + 1].number) * lengthScale;
            }
        }
        if (!ok) {
            warn("%s: key %zu is malformed or out of time order; skipped", where.c_str(), k);
            continue;
        }
        out.times.push_back(time);
        // The lists must stay in step. sample finds the values of key i at i times count, so each
        // accepted key adds exactly count numbers, and an attachment key adds one name instead.
        out.values.insert(out.values.end(), values, values + (out.type == SkeletonTimelineType::Attachment ? 0 : count));
        if (out.type == SkeletonTimelineType::Attachment) out.names.push_back(std::move(name));
        // Runs for accepted keys only, so a rejected one can't lengthen the animation.
        lastTime = std::max(lastTime, time);
    }
    // If no key survived, the timeline is dropped, because sample and apply read the first key
    // without checking for one.
    return !out.times.empty();
}

void SkeletonJsonReader::applyAnimations(const std::vector<AnimationEntry>& list) {
    for (size_t i = 0; i < list.size(); ++i) {
        const AnimationEntry& a = list[i];
        std::string where = "animation " + std::to_string(i);
        if (!a.object) {
            warn("%s is not an object", where.c_str());
            continue;
        }
        std::string name = string(a.name, "name", where, true);
        if (name.empty()) continue;
        where = "animation \"" + name + "\"";
        if (d_.animationIndex_.count(name)) {
            warn("%s is defined twice; the second is skipped", where.c_str());
            continue;
        }
        std::vector<SkeletonTimeline> timelines;
        float lastTime = 0;
        // An animation left without timelines is still added, so it can be found and has a
        // duration.
        for (size_t k = 0; k < a.timelines.size(); ++k) {
            std::string at = where + " timeline " + std::to_string(k);
            if (!a.timelines[k].object) {
                warn("%s is not an object", at.c_str());
                continue;
            }
            SkeletonTimeline t;
            if (applyTimeline(a.timelines[k], at, t, lastTime)) timelines.push_back(std::move(t));
        }
        // Without a "duration" the animation ends at its latest key: timelines ending at 1 and 1.5
        // give 1.5. A duration in the file is used even if keys lie beyond it.
        float duration = number(a.duration, "duration", lastTime, where);
        if (!(duration >= 0)) {
            warn("%s: negative duration taken as 0", where.c_str());
            duration = 0;
        }
        d_.animationIndex_[name] = static_cast<int>(d_.animations_.size());
        // The bone count sizes the mask behind keysBone, so the bones must be complete before any
        // animation is built.
        d_.animations_.push_back(
            std::make_unique<SkeletonAnimation>(name, duration, std::move(timelines), static_cast<int>(d_.bones_.size())));
    }
}

namespace {
// Gives the file name without folder and last extension: "a/hero.v2.json" becomes "hero.v2". A
// name whose only dot comes first, such as ".json", is kept whole so the result isn't empty.
std::string stem(const std::string& file) {
    size_t slash = file.find_last_of('/');
    std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    size_t dot = base.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

// Takes over the data object: it is deleted on failure and returned autoreleased on success. The
// caller must not use its own pointer after a null result.
SkeletonData* parse(SkeletonData* data, const std::string& json, float scale, const std::string& source) {
    SkeletonJsonReader reader(*data, scale, source);
    if (!reader.read(json)) {
        delete data;
        return nullptr;
    }
    // Called only after success, so that the delete above acts on an object no pool knows about.
    data->autorelease();
    return data;
}
}  // namespace

SkeletonData* SkeletonData::createFromJson(const std::string& json, Atlas* atlas, float scale,
                                           const std::string& name) {
    auto* data = new SkeletonData();
    data->name_ = name;
    // Must be set before parse, since applySkins takes region sizes and indexes from it.
    data->atlas_ = atlas;
    return parse(data, json, scale, name);
}

SkeletonData* SkeletonData::createFromFile(const std::string& dataFile, const std::string& atlasFile, float scale) {
    std::string text;
    if (!FileUtils::readText(dataFile, text)) return nullptr;  // the miss is logged and recorded
    auto* data = new SkeletonData();
    data->name_ = stem(dataFile);
    // An atlas that can't be read does not stop the load: the pointer is null and the skeleton
    // still gets its bones and animations.
    data->atlas_ = Atlas::createFromFile(atlasFile);
    SkeletonData* loaded = parse(data, text, scale, dataFile);
    // Reached when the text was readable but refused, so the file is recorded as damaged and not
    // as missing.
    if (!loaded) reportMissingAsset(AssetKind::Damaged, dataFile, "not skeleton data");
    return loaded;
}

}  // namespace eng
