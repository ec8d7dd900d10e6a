#pragma once
// A copy of an object list into a scratch list that the runtime reuses from tick to tick: the
// copy holds its own references while it lives, so objects removed meanwhile stay alive, and it
// empties the scratch list when it goes, however its scope ends, keeping the storage.

#include <memory>
#include <vector>

namespace Qor::Game::Scripts {

template <class T>
class ObjectListCopy {
public:
    using List = std::vector<std::shared_ptr<T>>;

    ObjectListCopy(List& scratch, const List& source) : m_list(scratch) { m_list.assign(source.begin(), source.end()); }
    ~ObjectListCopy() { m_list.clear(); }
    ObjectListCopy(const ObjectListCopy&) = delete;
    ObjectListCopy& operator=(const ObjectListCopy&) = delete;

    const List& Items() const { return m_list; }

private:
    List& m_list;
};

} // namespace Qor::Game::Scripts
