#pragma once
// A read-only JSON document parsed in one pass into two flat arrays (nodes in
// document order, and the text of every string and key). Scene files are
// large: a DOM of maps and heap strings costs more to build and to free than
// all the rest of loading, so the loader walks this instead and makes a small
// Json only for each field value it hands to a codec.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/reflect.h"

namespace pd::scene_detail {

class JsonTree {
public:
    using Index = std::uint32_t;
    enum class Kind : std::uint8_t { Null, Bool, Int, Uint, Float, String, Array, Object };

    // False with `error` = "line L, column C: expected ... (JSON syntax error)".
    // Duplicate keys in an object are errors too: one of them would be silently lost.
    bool parse(std::string_view text, std::string& error);

    static constexpr Index root() { return 0; }
    Kind kind(Index i) const { return nodes_[i].kind; }
    bool isObject(Index i) const { return kind(i) == Kind::Object; }
    bool isArray(Index i) const { return kind(i) == Kind::Array; }
    bool isString(Index i) const { return kind(i) == Kind::String; }
    bool isBool(Index i) const { return kind(i) == Kind::Bool; }
    bool boolean(Index i) const { return nodes_[i].b; }
    std::string_view string(Index i) const { return text(nodes_[i].s); }
    // Int and Uint nodes: whether the value lies in [lo, hi].
    bool integerIn(Index i, std::int64_t lo, std::int64_t hi) const;
    std::int64_t integer(Index i) const { return kind(i) == Kind::Uint ? static_cast<std::int64_t>(nodes_[i].u) : nodes_[i].i; }
    // Elements of an array or members of an object.
    std::size_t size(Index i) const { return nodes_[i].count; }
    bool empty(Index i) const { return nodes_[i].count == 0; }

    // Children of an array or object, in document order.
    class Children {
    public:
        class Iterator {
        public:
            Iterator(const JsonTree* t, Index i) : t_(t), i_(i) {}
            Index operator*() const { return i_; }
            Iterator& operator++() {
                i_ = t_->nodes_[i_].end;
                return *this;
            }
            bool operator!=(const Iterator& o) const { return i_ != o.i_; }

        private:
            const JsonTree* t_;
            Index i_;
        };
        Iterator begin() const { return {t_, first_}; }
        Iterator end() const { return {t_, end_}; }

    private:
        friend class JsonTree;
        Children(const JsonTree* t, Index first, Index end) : t_(t), first_(first), end_(end) {}
        const JsonTree* t_;
        Index first_, end_;
    };
    Children children(Index i) const { return {this, i + 1, nodes_[i].end}; }
    // The key of an object member.
    std::string_view key(Index member) const { return text(nodes_[member].key); }
    // The member with that key; npos when there is none.
    static constexpr Index npos = 0xFFFFFFFFu;
    Index find(Index object, std::string_view key) const;

    Json toJson(Index i) const;

private:
    struct Slice {
        std::uint32_t offset, length;
    };
    struct Node {
        Kind kind = Kind::Null;
        Index end = 0;         // one past this node's subtree
        std::uint32_t count = 0;
        Slice key{0, 0};       // for object members
        union {
            bool b;
            std::int64_t i;
            std::uint64_t u;
            double d;
            Slice s;
        };
        Node() : i(0) {}
    };
    std::string_view text(Slice s) const { return std::string_view(strings_).substr(s.offset, s.length); }

    class Reader;
    std::vector<Node> nodes_;
    std::string strings_;
};

}  // namespace pd::scene_detail
