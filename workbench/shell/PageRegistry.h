#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>

class CPageDlg;

// Makes a new page object (not yet a window); null when it cannot.
using PageCreator = std::function<std::unique_ptr<CPageDlg>()>;
// Ends a page object made by the creator of the same name.
using PageDeleter = std::function<void(std::unique_ptr<CPageDlg>)>;

struct PageClass {
    PageCreator creator;
    PageDeleter deleter;
};

// Page classes by name (compared exactly).
using PageRegistry = std::unordered_map<QString, PageClass>;

// Null until the first registration; freed with the main window.
extern std::unique_ptr<PageRegistry> g_pPageRegistry;

// Makes the registry on first use; a second registration of a name replaces the pair.
void RegisterPageClass(const QString& name, PageCreator creator, PageDeleter deleter);

// A new page of that class; null when the name is not registered or there is no registry.
std::unique_ptr<CPageDlg> CreatePageByName(const QString& name);

// Hands page to the deleter registered under name. Without one the page is deleted all the same,
// so it is never leaked.
void DestroyPageByName(const QString& name, std::unique_ptr<CPageDlg> page);

void FreePageRegistry();

// The deleter every page class shares.
void DeletePage(std::unique_ptr<CPageDlg> page);
