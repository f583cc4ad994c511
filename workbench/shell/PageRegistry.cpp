/*
 * Maps page class names to creator and deleter pairs held in one global registry. Both lookups
 * treat a missing registry, name or function as an ordinary case.
 */
#include "shell/PageRegistry.h"

#include "shell/CPageDlg.h"

std::unique_ptr<PageRegistry> g_pPageRegistry;

// The deleter is looked up when a page ends, so replacing a pair also changes how pages already
// made under that name are destroyed.
void RegisterPageClass(const QString& name, PageCreator creator, PageDeleter deleter) {
    if (!g_pPageRegistry) {
        g_pPageRegistry = std::make_unique<PageRegistry>();
    }
    (*g_pPageRegistry)[name] = PageClass{std::move(creator), std::move(deleter)};
}

std::unique_ptr<CPageDlg> CreatePageByName(const QString& name) {
    if (!g_pPageRegistry) {
        return nullptr;
    }
    const auto it = g_pPageRegistry->find(name);
    if (it == g_pPageRegistry->end() || !it->second.creator) {
        return nullptr;
    }
    return it->second.creator();
}

void DestroyPageByName(const QString& name, std::unique_ptr<CPageDlg> page) {
    if (!page || !g_pPageRegistry) {
        return;
    }
    const auto it = g_pPageRegistry->find(name);
    if (it != g_pPageRegistry->end() && it->second.deleter) {
        // If this branch is not taken, page still owns the object and frees it on return.
        it->second.deleter(std::move(page));
    }
}

void FreePageRegistry() {
    g_pPageRegistry.reset();
}

void DeletePage(std::unique_ptr<CPageDlg> page) {
    page.reset();
}
