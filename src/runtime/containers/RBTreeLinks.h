// The shape of a red-black tree, apart from its keys and values: linking, unlinking and rebalancing.
#pragma once

struct RBTreeLinks {
    RBTreeLinks* parent = nullptr;
    RBTreeLinks* child[2] = {}; ///< Left, right.
    bool red = true;
};

/// Hangs a new node in a free place under parent (null for the first node) and rebalances.
void RBTreeLink(RBTreeLinks*& root, RBTreeLinks* parent, bool right, RBTreeLinks* node);

/// Takes a node out and rebalances. No other node moves in memory.
void RBTreeUnlink(RBTreeLinks*& root, RBTreeLinks* node);

/// The rightmost or leftmost node of a subtree; null for an empty one.
RBTreeLinks* RBTreeOutermost(RBTreeLinks* subtree, bool right);

/// The next node in key order, or null.
RBTreeLinks* RBTreeSuccessor(RBTreeLinks* node);
