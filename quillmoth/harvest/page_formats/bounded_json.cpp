// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/page_formats/bounded_json.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace quillmoth {
namespace {

using Json = nlohmann::json;

// Builds the document from the parser's events, keeping only what the reader asked for. A
// false return stops the parser, which then reports the parse as failed.
class CKeptMembersBuilder final : public nlohmann::json_sax<Json> {
  public:
    explicit CKeptMembersBuilder(std::span<const std::string_view> keptMembers)
        : m_keptMembers(keptMembers) {}

    Json TakeRoot() { return std::move(m_root); }

    bool null() override { return Scalar(Json(nullptr)); }
    bool boolean(bool value) override { return Scalar(Json(value)); }
    bool number_integer(number_integer_t value) override { return Scalar(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return Scalar(Json(value)); }
    bool number_float(number_float_t value, const string_t&) override {
        return Scalar(Json(value));
    }
    bool string(string_t& value) override { return Scalar(Json(std::move(value))); }
    bool binary(binary_t&) override { return false; }  // not produced by the JSON format

    bool start_object(std::size_t) override { return Open(Json::object()); }
    bool start_array(std::size_t) override { return Open(Json::array()); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }

    bool key(string_t& name) override {
        if (m_skippedLevels == 0) {
            m_keyKept =
                std::find(m_keptMembers.begin(), m_keptMembers.end(), name) != m_keptMembers.end();
            if (m_keyKept) {
                m_key = std::move(name);
            }
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    // Whether the value now arriving is kept: the root, an element of a kept array, or a kept
    // member of a kept object.
    bool Wanted() const {
        if (m_skippedLevels > 0) {
            return false;
        }
        return m_open.empty() || m_open.back()->is_array() || m_keyKept;
    }

    Json* Store(Json value) {
        if (++m_keptValues > kMaxJsonValues) {
            return nullptr;
        }
        if (m_open.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        Json& parent = *m_open.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        Json& member = parent[m_key];
        member = std::move(value);
        return &member;
    }

    bool Scalar(Json value) { return !Wanted() || Store(std::move(value)) != nullptr; }

    bool Open(Json container) {
        if (++m_depth > kMaxJsonDepth) {
            return false;
        }
        if (!Wanted()) {
            ++m_skippedLevels;
            return true;
        }
        // Only the innermost open container ever grows, so the pointers below it stay valid.
        Json* stored = Store(std::move(container));
        if (stored == nullptr) {
            return false;
        }
        m_open.push_back(stored);
        return true;
    }

    bool Close() {
        --m_depth;
        if (m_skippedLevels > 0) {
            --m_skippedLevels;
        } else {
            m_open.pop_back();
        }
        m_keyKept = false;
        return true;
    }

    std::span<const std::string_view> m_keptMembers;
    Json m_root;
    std::vector<Json*> m_open;        // the kept containers from the root to the innermost
    std::size_t m_skippedLevels = 0;  // open containers inside a dropped value
    std::size_t m_depth = 0;
    std::size_t m_keptValues = 0;
    std::string m_key;
    bool m_keyKept = false;
};

// The member `name` of `value` when `value` is an object holding one, else null.
const Json* Member(const Json& value, std::string_view name) {
    if (!value.is_object()) {
        return nullptr;
    }
    const auto found = value.find(name);
    return found != value.end() ? &*found : nullptr;
}

}  // namespace

std::optional<Json> ParseBoundedJson(std::string_view text,
                                     std::span<const std::string_view> keptMembers,
                                     ENUM_JSON_EXTENT extent) {
    try {
        CKeptMembersBuilder builder(keptMembers);
        const bool parsed =
            Json::sax_parse(text.begin(), text.end(), &builder,
                            nlohmann::json::input_format_t::json, extent == JSON_WHOLE_TEXT);
        if (!parsed) {
            return std::nullopt;
        }
        return builder.TakeRoot();
    } catch (const std::exception&) {
        return std::nullopt;  // out of memory, or a failure inside the library
    }
}

const std::string* StringMember(const Json& value, std::string_view name) {
    const Json* member = Member(value, name);
    return member != nullptr && member->is_string() ? member->get_ptr<const std::string*>()
                                                    : nullptr;
}

const Json* ArrayMember(const Json& value, std::string_view name) {
    const Json* member = Member(value, name);
    return member != nullptr && member->is_array() ? member : nullptr;
}

const Json* ObjectMember(const Json& value, std::string_view name) {
    const Json* member = Member(value, name);
    return member != nullptr && member->is_object() ? member : nullptr;
}

bool FlagMemberSet(const Json& value, std::string_view name) {
    const Json* found = Member(value, name);
    if (found == nullptr) {
        return false;
    }
    if (found->is_number()) {
        return found->get<double>() != 0.0;
    }
    if (found->is_string()) {
        const std::string& text = found->get_ref<const std::string&>();
        return !text.empty() && text != "0" && text != "false";
    }
    return found->is_boolean() && found->get<bool>();
}

}  // namespace quillmoth
