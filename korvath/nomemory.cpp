// Out of memory anywhere in the generator's own code. The engine allocates with
// the C library and does not look at the result; the executable is linked with
// these in place of malloc, calloc, realloc and strdup (ld --wrap), so that a
// failed allocation throws std::bad_alloc, which the road turns into a message and
// an exit status instead of a dereferenced null pointer.
#include <cstddef>
#include <new>

extern "C" {
void* __real_malloc(size_t n);
void* __real_calloc(size_t n, size_t size);
void* __real_realloc(void* p, size_t n);
char* __real_strdup(const char* s);

void* __wrap_malloc(size_t n)
{
    void* p = __real_malloc(n);
    if (!p && n) throw std::bad_alloc();
    return p;
}

void* __wrap_calloc(size_t n, size_t size)
{
    void* p = __real_calloc(n, size);
    if (!p && n && size) throw std::bad_alloc();
    return p;
}

// realloc(p, 0) may free p and give null: that is no failure.
void* __wrap_realloc(void* p, size_t n)
{
    void* r = __real_realloc(p, n);
    if (!r && n) throw std::bad_alloc();
    return r;
}

char* __wrap_strdup(const char* s)
{
    char* r = __real_strdup(s);
    if (!r && s) throw std::bad_alloc();
    return r;
}
}
