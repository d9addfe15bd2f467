#include "runtime/containers/RBTreeLinks.h"

// Each rule has a mirror image. "side" is false for left and true for right, so that one text serves both.

namespace {

bool IsRed(const RBTreeLinks* node)
{
    return node && node->red;
}

bool SideOf(const RBTreeLinks* node)
{
    return node->parent->child[true] == node;
}

/// Puts the replacement, which may be null, where the node hangs.
void Replace(RBTreeLinks*& root, RBTreeLinks* node, RBTreeLinks* replacement)
{
    (node->parent ? node->parent->child[SideOf(node)] : root) = replacement;
    if (replacement)
        replacement->parent = node->parent;
}

void Attach(RBTreeLinks* parent, bool side, RBTreeLinks* child)
{
    parent->child[side] = child;
    if (child)
        child->parent = parent;
}

/// Moves the node down to the given side; its child from the other side takes its place.
void Rotate(RBTreeLinks*& root, RBTreeLinks* node, bool side)
{
    RBTreeLinks* riser = node->child[!side];
    Replace(root, node, riser);
    Attach(node, !side, riser->child[side]);
    Attach(riser, side, node);
}

/// Paths through parent's child on that side, which may be null, are one black node short.
void RestoreBlackHeight(RBTreeLinks*& root, RBTreeLinks* parent, bool side)
{
    RBTreeLinks* node = parent ? parent->child[side] : root;
    while (parent && !IsRed(node)) {
        if (IsRed(parent->child[!side])) {
            parent->child[!side]->red = false;
            parent->red = true;
            Rotate(root, parent, side);
        }
        RBTreeLinks* sibling = parent->child[!side];
        if (!IsRed(sibling->child[false]) && !IsRed(sibling->child[true])) {
            sibling->red = true;
            node = parent;
            parent = node->parent;
            side = parent && SideOf(node);
            continue;
        }
        if (!IsRed(sibling->child[!side])) {
            sibling->red = true;
            Rotate(root, sibling, !side);
            sibling = parent->child[!side];
        }
        sibling->red = parent->red;
        parent->red = false;
        sibling->child[!side]->red = false;
        Rotate(root, parent, side);
        return;
    }
    if (node)
        node->red = false;
}

} // namespace

void RBTreeLink(RBTreeLinks*& root, RBTreeLinks* parent, bool right, RBTreeLinks* node)
{
    node->parent = parent;
    (parent ? parent->child[right] : root) = node;
    while (IsRed(node->parent)) {
        parent = node->parent;
        RBTreeLinks* grandparent = parent->parent;
        const bool side = SideOf(parent);
        grandparent->red = true;
        if (RBTreeLinks* uncle = grandparent->child[!side]; IsRed(uncle)) {
            parent->red = uncle->red = false;
            node = grandparent;
            continue;
        }
        if (SideOf(node) != side) {
            Rotate(root, parent, side);
            parent = node;
        }
        parent->red = false;
        Rotate(root, grandparent, !side);
        break;
    }
    root->red = false;
}

void RBTreeUnlink(RBTreeLinks*& root, RBTreeLinks* node)
{
    // A node with two children trades places with its successor, which has one at most.
    RBTreeLinks* spliced = node->child[false] && node->child[true] ? RBTreeSuccessor(node) : node;
    RBTreeLinks* parent = spliced->parent;
    const bool side = parent && SideOf(spliced);
    const bool wasBlack = !spliced->red;
    Replace(root, spliced, spliced->child[spliced->child[false] == nullptr]);
    if (spliced != node) {
        Replace(root, node, spliced);
        Attach(spliced, false, node->child[false]);
        Attach(spliced, true, node->child[true]);
        spliced->red = node->red;
        if (parent == node)
            parent = spliced;
    }
    if (wasBlack)
        RestoreBlackHeight(root, parent, side);
}

RBTreeLinks* RBTreeOutermost(RBTreeLinks* subtree, bool right)
{
    while (subtree && subtree->child[right])
        subtree = subtree->child[right];
    return subtree;
}

RBTreeLinks* RBTreeSuccessor(RBTreeLinks* node)
{
    if (node->child[true])
        return RBTreeOutermost(node->child[true], false);
    while (node->parent && SideOf(node))
        node = node->parent;
    return node->parent;
}
