// Rows of the host function table as plug-ins call them. Plug-ins know the
// program's records (documents, pages, objects and the like) only as
// void *, and call each row through a pointer of that type: a function
// taking or answering a record is entered through a thunk of the plug-ins'
// type, since a call through a pointer of another type is undefined (and
// clang's function sanitizer stops on it).
#ifndef VELLUMET_SHELL_HOSTENTRY_H
#define VELLUMET_SHELL_HOSTENTRY_H

#include <type_traits>

#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "styles/styles.h"

struct Article;
struct Chapter;
struct Document;
struct LayoutElement;
struct MasterPage;
struct MPG;
struct Object;
struct Page;
struct Revision;
struct Spread;
struct StyleTag;
struct Variable;

namespace talvenor::vlm::host {

template <typename T>
concept ProgramRecord = std::is_same_v<T, Article> || std::is_same_v<T, Chapter> || std::is_same_v<T, Document> ||
    std::is_same_v<T, LayoutElement> || std::is_same_v<T, MasterPage> || std::is_same_v<T, MPG> ||
    std::is_same_v<T, Object> || std::is_same_v<T, Page> || std::is_same_v<T, Revision> || std::is_same_v<T, Spread> ||
    std::is_same_v<T, StyleTag> || std::is_same_v<T, Variable>;

// A parameter or result as plug-ins see it.
template <typename T>
struct Seen {
  using type = T;
};
template <ProgramRecord T>
struct Seen<T *> {
  using type = void *;
};
template <ProgramRecord T>
struct Seen<const T *> {
  using type = const void *;
};
template <typename T>
using SeenAs = typename Seen<T>::type;

template <auto F>
struct Thunk;
template <typename R, typename... A, R (*F)(A...)>
struct Thunk<F> {
  static constexpr bool kSame = (std::is_same_v<R, SeenAs<R>> && ... && std::is_same_v<A, SeenAs<A>>);
  static SeenAs<R> call(SeenAs<A>... args) { return F(static_cast<A>(args)...); }
};

}  // namespace talvenor::vlm::host

// The table row of a host function: the function itself when plug-ins
// call it by its own type, else its thunk.
template <auto F>
const void *hostEntry() {
  using Thunk = talvenor::vlm::host::Thunk<F>;
  if constexpr (Thunk::kSame)
    return reinterpret_cast<const void *>(F);
  else
    return reinterpret_cast<const void *>(&Thunk::call);
}

#endif
