// Lets an object find out whether a callback that it made has destroyed it. Belongs to its owner's thread.
#pragma once

#include <memory>

/// Keep one as a member. Where an upward call cannot be the last thing a function does:
///
///     const auto alive = m_lifetime.Watch();
///     handler.Frame(...);
///     if (!alive)
///         return;
class Lifetime {
public:
    class Watcher {
    public:
        explicit Watcher(std::weak_ptr<void> token) : m_token(std::move(token)) {}
        explicit operator bool() const { return !m_token.expired(); }

    private:
        std::weak_ptr<void> m_token;
    };

    Lifetime() = default;
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    Watcher Watch() const { return Watcher(m_token); }

private:
    std::shared_ptr<void> m_token = std::make_shared<char>();
};
