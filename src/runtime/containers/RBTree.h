// A red-black tree that owns its keys and values. A value stays at its address until it is deleted. No locking.
#pragma once

#include "runtime/containers/RBTreeLinks.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

template <class Key, class Value>
struct RBTreeNode : RBTreeLinks {
    RBTreeNode(const Key& nodeKey, Value nodeValue) : key(nodeKey), value(std::move(nodeValue)) {}

    const Key key;
    Value value;
};

/// Keys are ordered by their operator<.
template <class K, class V>
struct RBTree {
    using Key = K;
    using Value = V;
    using Node = RBTreeNode<K, V>;

    RBTree() = default;
    RBTree(const RBTree&) = delete;
    RBTree& operator=(const RBTree&) = delete;
    ~RBTree() { RBTreeClear(*this); }

    RBTreeLinks* root = nullptr;
    std::size_t count = 0;
};

/// Keyed by unsigned 64-bit numbers.
template <class Value>
using RBTreeU64 = RBTree<std::uint64_t, Value>;

/// Keyed by byte strings of one length, compared as unsigned bytes.
template <std::size_t KeyLength, class Value>
using BinKeyMap = RBTree<std::array<std::uint8_t, KeyLength>, Value>;

template <class K, class V>
std::size_t RBTreeSize(const RBTree<K, V>& tree)
{
    return tree.count;
}

template <class K, class V>
RBTreeNode<K, V>* RBTreeFind(const RBTree<K, V>& tree, const typename RBTree<K, V>::Key& key)
{
    auto* node = static_cast<RBTreeNode<K, V>*>(tree.root);
    while (node && (key < node->key || node->key < key))
        node = static_cast<RBTreeNode<K, V>*>(node->child[node->key < key]);
    return node;
}

/// The new node, or null when the key is taken; the old value then stays.
template <class K, class V>
RBTreeNode<K, V>* RBTreeInsert(RBTree<K, V>& tree, const typename RBTree<K, V>::Key& key,
                               typename RBTree<K, V>::Value value)
{
    RBTreeLinks* parent = nullptr;
    bool right = false;
    for (RBTreeLinks* at = tree.root; at; at = at->child[right]) {
        const K& other = static_cast<RBTreeNode<K, V>*>(at)->key;
        right = other < key;
        if (!right && !(key < other))
            return nullptr;
        parent = at;
    }
    auto* node = new RBTreeNode<K, V>(key, std::move(value));
    RBTreeLink(tree.root, parent, right, node);
    ++tree.count;
    return node;
}

/// Removes the key and hands its value back.
template <class K, class V>
std::optional<V> RBTreeDelete(RBTree<K, V>& tree, const typename RBTree<K, V>::Key& key)
{
    const std::unique_ptr<RBTreeNode<K, V>> node(RBTreeFind(tree, key));
    if (!node)
        return std::nullopt;
    RBTreeUnlink(tree.root, node.get());
    --tree.count;
    return std::move(node->value);
}

/// The node with the highest key, or null.
template <class K, class V>
RBTreeNode<K, V>* RBTreeMax(const RBTree<K, V>& tree)
{
    return static_cast<RBTreeNode<K, V>*>(RBTreeOutermost(tree.root, true));
}

/// Calls int visit(key, value) in key order; stops at the first result other than 0 and returns it.
/// The visitor must not insert or delete.
template <class K, class V, class Visit>
int RBTreeWalk(const RBTree<K, V>& tree, Visit visit)
{
    for (RBTreeLinks* at = RBTreeOutermost(tree.root, false); at; at = RBTreeSuccessor(at)) {
        auto* node = static_cast<RBTreeNode<K, V>*>(at);
        if (const int result = visit(node->key, node->value))
            return result;
    }
    return 0;
}

/// Each value is destroyed after it has left the tree, so its destructor may use the tree.
template <class K, class V>
void RBTreeClear(RBTree<K, V>& tree)
{
    while (const auto* node = RBTreeMax(tree))
        RBTreeDelete(tree, node->key);
}
