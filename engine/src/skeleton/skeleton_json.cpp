// Reads the skeleton data file (docs/formats/skeleton.md). nlohmann-json is
// used without exceptions: parse() reports failure as a discarded value and
// every access checks the type first.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/asset_misses.h"
#include "engine/core/file_utils.h"
#include "engine/core/log.h"
#include "engine/skeleton/skeleton_data.h"

namespace eng {

using Json = nlohmann::json;

class SkeletonJsonReader {
public:
    SkeletonJsonReader(SkeletonData& data, float scale, std::string source)
        : d_(data), scale_(scale), source_(std::move(source)) {}

    bool read(const std::string& text);

private:
    void readBones(const Json& list);
    void readSlots(const Json& list);
    void readSkins(const Json& list);
    void readAnimations(const Json& list);
    bool readTimeline(const Json& t, const std::string& animName, SkeletonTimeline& out, float& lastTime);

    const Json* member(const Json& obj, const char* key) const {
        auto it = obj.find(key);
        return it == obj.end() ? nullptr : &*it;
    }
    float number(const Json& obj, const char* key, float fallback, const std::string& where) const {
        const Json* v = member(obj, key);
        if (!v || v->is_null()) return fallback;
        if (!v->is_number()) {
            warn("%s: \"%s\" is not a number", where.c_str(), key);
            return fallback;
        }
        return v->get<float>();
    }
    std::string string(const Json& obj, const char* key, const std::string& where, bool required) const {
        const Json* v = member(obj, key);
        if (!v || v->is_null()) {
            if (required) warn("%s: \"%s\" is missing", where.c_str(), key);
            return {};
        }
        if (!v->is_string()) {
            warn("%s: \"%s\" is not a string", where.c_str(), key);
            return {};
        }
        return v->get<std::string>();
    }
    bool color(const Json& v, Color4F& out) const {
        if (!v.is_array() || v.size() != 4) return false;
        float c[4];
        for (size_t i = 0; i < 4; ++i) {
            if (!v[i].is_number()) return false;
            c[i] = std::clamp(v[i].get<float>() / 255.0f, 0.0f, 1.0f);
        }
        out = {c[0], c[1], c[2], c[3]};
        return true;
    }
    void warn(const char* fmt, ...) const __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, fmt);
        std::string msg = detail::vformatMessage(fmt, args);
        va_end(args);
        ENG_WARN("skeleton", "%s: %s", source_.c_str(), msg.c_str());
    }

    SkeletonData& d_;
    float scale_;
    std::string source_;  // names the file (or the skeleton) in warnings
};

bool SkeletonJsonReader::read(const std::string& text) {
    Json doc = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object()) {
        warn("not a JSON object (damaged file)");
        return false;
    }
    if (const Json* f = member(doc, "format"); f && (!f->is_string() || f->get<std::string>() != "lumora-skeleton")) {
        warn("\"format\" is not \"lumora-skeleton\"");
        return false;
    }
    if (const Json* v = member(doc, "version"); v && v->is_number() && v->get<double>() > 1)
        warn("version %g is newer than 1; unknown keys are ignored", v->get<double>());
    const Json* bones = member(doc, "bones");
    if (!bones || !bones->is_array() || bones->empty()) {
        warn("no \"bones\" array");
        return false;
    }
    readBones(*bones);
    if (d_.bones_.empty()) {
        warn("no usable bone");
        return false;
    }
    if (const Json* v = member(doc, "slots"); v && v->is_array()) readSlots(*v);
    if (const Json* v = member(doc, "skins"); v && v->is_array()) readSkins(*v);
    if (!d_.defaultSkin_) {
        d_.skinIndex_["default"] = static_cast<int>(d_.skins_.size());
        d_.skins_.push_back(std::make_unique<Skin>("default"));
        d_.defaultSkin_ = d_.skins_.back().get();
    }
    if (const Json* v = member(doc, "animations"); v && v->is_array()) readAnimations(*v);
    return true;
}

void SkeletonJsonReader::readBones(const Json& list) {
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& b = list[i];
        std::string where = "bone " + std::to_string(i);
        if (!b.is_object()) {
            warn("%s is not an object", where.c_str());
            continue;
        }
        BoneData bone;
        bone.name = string(b, "name", where, true);
        if (bone.name.empty()) continue;
        where = "bone \"" + bone.name + "\"";
        if (d_.boneIndex_.count(bone.name)) {
            warn("%s is defined twice; the second is skipped", where.c_str());
            continue;
        }
        std::string parent = string(b, "parent", where, false);
        if (!parent.empty()) {
            bone.parent = d_.findBoneIndex(parent);
            if (bone.parent < 0) {
                warn("%s: parent \"%s\" is not an earlier bone; skipped", where.c_str(), parent.c_str());
                continue;
            }
        }
        bone.length = number(b, "length", 0, where) * scale_;
        bone.x = number(b, "x", 0, where) * scale_;
        bone.y = number(b, "y", 0, where) * scale_;
        bone.rotation = number(b, "rotation", 0, where);
        bone.scaleX = number(b, "scaleX", 1, where);
        bone.scaleY = number(b, "scaleY", 1, where);
        bone.index = static_cast<int>(d_.bones_.size());
        d_.boneIndex_[bone.name] = bone.index;
        d_.bones_.push_back(std::move(bone));
    }
}

void SkeletonJsonReader::readSlots(const Json& list) {
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& s = list[i];
        std::string where = "slot " + std::to_string(i);
        if (!s.is_object()) {
            warn("%s is not an object", where.c_str());
            continue;
        }
        SlotData slot;
        slot.name = string(s, "name", where, true);
        if (slot.name.empty()) continue;
        where = "slot \"" + slot.name + "\"";
        if (d_.slotIndex_.count(slot.name)) {
            warn("%s is defined twice; the second is skipped", where.c_str());
            continue;
        }
        std::string bone = string(s, "bone", where, true);
        slot.bone = d_.findBoneIndex(bone);
        if (slot.bone < 0) {
            if (!bone.empty()) warn("%s: unknown bone \"%s\"; skipped", where.c_str(), bone.c_str());
            continue;
        }
        if (const Json* c = member(s, "color"); c && !color(*c, slot.color))
            warn("%s: \"color\" is not [r, g, b, a]", where.c_str());
        slot.attachmentName = string(s, "attachment", where, false);
        slot.index = static_cast<int>(d_.slots_.size());
        d_.slotIndex_[slot.name] = slot.index;
        d_.slots_.push_back(std::move(slot));
    }
}

void SkeletonJsonReader::readSkins(const Json& list) {
    Atlas* atlas = d_.atlas_.get();
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& s = list[i];
        std::string where = "skin " + std::to_string(i);
        if (!s.is_object()) {
            warn("%s is not an object", where.c_str());
            continue;
        }
        std::string name = string(s, "name", where, true);
        if (name.empty()) continue;
        where = "skin \"" + name + "\"";
        if (d_.skinIndex_.count(name)) {
            warn("%s is defined twice; the second is skipped", where.c_str());
            continue;
        }
        auto skin = std::make_unique<Skin>(name);
        const Json* entries = member(s, "attachments");
        if (entries && !entries->is_array()) warn("%s: \"attachments\" is not an array", where.c_str());
        if (entries && entries->is_array()) {
            for (size_t k = 0; k < entries->size(); ++k) {
                const Json& a = (*entries)[k];
                std::string at = where + " entry " + std::to_string(k);
                if (!a.is_object()) {
                    warn("%s is not an object", at.c_str());
                    continue;
                }
                std::string slotName = string(a, "slot", at, true);
                std::string attName = string(a, "name", at, true);
                if (slotName.empty() || attName.empty()) continue;
                int slot = d_.findSlotIndex(slotName);
                if (slot < 0) {
                    warn("%s: unknown slot \"%s\"; skipped", at.c_str(), slotName.c_str());
                    continue;
                }
                std::string region = string(a, "region", at, false);
                if (region.empty()) region = attName;
                const AtlasRegion* r = atlas ? atlas->findRegion(region) : nullptr;
                if (atlas && !r) warn("%s: region \"%s\" is not in the atlas", at.c_str(), region.c_str());
                const float w = number(a, "width", r ? static_cast<float>(r->width) : 0, at);
                const float h = number(a, "height", r ? static_cast<float>(r->height) : 0, at);
                auto att = std::make_unique<RegionAttachment>(
                    attName, region, number(a, "x", 0, at) * scale_, number(a, "y", 0, at) * scale_,
                    number(a, "rotation", 0, at), number(a, "scaleX", 1, at), number(a, "scaleY", 1, at),
                    w * scale_, h * scale_);
                att->setRegionIndex(atlas ? atlas->findRegionIndex(region) : -1);
                if (!skin->addAttachment(slot, std::move(att)))
                    warn("%s: \"%s\" for slot \"%s\" is defined twice", at.c_str(), attName.c_str(), slotName.c_str());
            }
        }
        d_.skinIndex_[name] = static_cast<int>(d_.skins_.size());
        d_.skins_.push_back(std::move(skin));
        if (name == "default") d_.defaultSkin_ = d_.skins_.back().get();
    }
}

bool SkeletonJsonReader::readTimeline(const Json& t, const std::string& where, SkeletonTimeline& out, float& lastTime) {
    std::string type = string(t, "type", where, true);
    struct TypeName {
        const char* name;
        SkeletonTimelineType type;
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
        if (!type.empty()) warn("%s: unknown type \"%s\"; skipped", where.c_str(), type.c_str());
        return false;
    }
    out.type = kind->type;
    std::string targetName = string(t, kind->bone ? "bone" : "slot", where, true);
    out.target = kind->bone ? d_.findBoneIndex(targetName) : d_.findSlotIndex(targetName);
    if (out.target < 0) {
        if (!targetName.empty())
            warn("%s: unknown %s \"%s\"; skipped", where.c_str(), kind->bone ? "bone" : "slot", targetName.c_str());
        return false;
    }
    const Json* keys = member(t, "keys");
    if (!keys || !keys->is_array() || keys->empty()) {
        warn("%s: no \"keys\" array; skipped", where.c_str());
        return false;
    }
    const int count = SkeletonTimeline::valueCount(out.type);
    const float lengthScale = out.type == SkeletonTimelineType::Translation ? scale_ : 1.0f;
    for (size_t k = 0; k < keys->size(); ++k) {
        const Json& key = (*keys)[k];
        bool ok = key.is_array() && !key.empty() && key[0].is_number();
        float time = ok ? key[0].get<float>() : 0;
        float values[4] = {0, 0, 0, 0};
        std::string name;
        if (ok && (time < 0 || (!out.times.empty() && time < out.times.back()))) ok = false;
        if (ok && out.type == SkeletonTimelineType::Attachment) {
            ok = key.size() == 2 && (key[1].is_string() || key[1].is_null());
            if (ok && key[1].is_string()) name = key[1].get<std::string>();
        } else if (ok && out.type == SkeletonTimelineType::Color) {
            Color4F c;
            ok = key.size() == 2 && color(key[1], c);
            values[0] = c.r, values[1] = c.g, values[2] = c.b, values[3] = c.a;
        } else if (ok) {
            ok = key.size() == static_cast<size_t>(count) + 1;
            for (int v = 0; ok && v < count; ++v) {
                ok = key[v + 1].is_number();
                if (ok) values[v] = key[v + 1].get<float>() * lengthScale;
            }
        }
        if (!ok) {
            warn("%s: key %zu is malformed or out of time order; skipped", where.c_str(), k);
            continue;
        }
        out.times.push_back(time);
        out.values.insert(out.values.end(), values, values + (out.type == SkeletonTimelineType::Attachment ? 0 : count));
        if (out.type == SkeletonTimelineType::Attachment) out.names.push_back(std::move(name));
        lastTime = std::max(lastTime, time);
    }
    return !out.times.empty();
}

void SkeletonJsonReader::readAnimations(const Json& list) {
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& a = list[i];
        std::string where = "animation " + std::to_string(i);
        if (!a.is_object()) {
            warn("%s is not an object", where.c_str());
            continue;
        }
        std::string name = string(a, "name", where, true);
        if (name.empty()) continue;
        where = "animation \"" + name + "\"";
        if (d_.animationIndex_.count(name)) {
            warn("%s is defined twice; the second is skipped", where.c_str());
            continue;
        }
        std::vector<SkeletonTimeline> timelines;
        float lastTime = 0;
        if (const Json* list = member(a, "timelines"); list && list->is_array()) {
            for (size_t k = 0; k < list->size(); ++k) {
                std::string at = where + " timeline " + std::to_string(k);
                if (!(*list)[k].is_object()) {
                    warn("%s is not an object", at.c_str());
                    continue;
                }
                SkeletonTimeline t;
                if (readTimeline((*list)[k], at, t, lastTime)) timelines.push_back(std::move(t));
            }
        }
        float duration = number(a, "duration", lastTime, where);
        if (!(duration >= 0)) {
            warn("%s: negative duration taken as 0", where.c_str());
            duration = 0;
        }
        d_.animationIndex_[name] = static_cast<int>(d_.animations_.size());
        d_.animations_.push_back(
            std::make_unique<SkeletonAnimation>(name, duration, std::move(timelines), static_cast<int>(d_.bones_.size())));
    }
}

namespace {
std::string stem(const std::string& file) {
    size_t slash = file.find_last_of('/');
    std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    size_t dot = base.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

SkeletonData* parse(SkeletonData* data, const std::string& json, float scale, const std::string& source) {
    SkeletonJsonReader reader(*data, scale, source);
    if (!reader.read(json)) {
        delete data;
        return nullptr;
    }
    data->autorelease();
    return data;
}
}  // namespace

SkeletonData* SkeletonData::createFromJson(const std::string& json, Atlas* atlas, float scale,
                                           const std::string& name) {
    auto* data = new SkeletonData();
    data->name_ = name;
    data->atlas_ = atlas;
    return parse(data, json, scale, name);
}

SkeletonData* SkeletonData::createFromFile(const std::string& dataFile, const std::string& atlasFile, float scale) {
    std::string text;
    if (!FileUtils::readText(dataFile, text)) return nullptr;  // the miss is logged and recorded
    auto* data = new SkeletonData();
    data->name_ = stem(dataFile);
    data->atlas_ = Atlas::createFromFile(atlasFile);
    SkeletonData* loaded = parse(data, text, scale, dataFile);
    if (!loaded) reportMissingAsset(AssetKind::Damaged, dataFile, "not skeleton data");
    return loaded;
}

}  // namespace eng
