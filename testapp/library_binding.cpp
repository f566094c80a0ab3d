/*
 * Finds the expression library at run time and resolves the two functions the program calls in it.
 * The candidate paths are tried in order, and each one that cannot be opened leaves a reason. The
 * first file that opens settles the outcome: either both functions, or a problem text for the
 * user. Failures are returned in the binding, not thrown.
 */
#include "library_binding.h"

#include <dlfcn.h>

#include <QDir>
#include <QFileInfo>

namespace vormapp {

namespace {

// A bare file name sends dlopen through the system's search (LD_LIBRARY_PATH, ld.so.cache,
// the default directories); a name with a slash is opened as it stands.
bool is_system_search(const QString& candidate) { return !candidate.contains(u'/'); }

QString describe_candidate(const QString& candidate) {
  if (is_system_search(candidate)) return candidate + ", where the system looks for libraries";
  return candidate;
}

// dlerror starts with the name it was given, which the message already shows.
QString last_loader_error(const QString& candidate) {
  // dlerror clears the pending error as it returns it, so one call is made and its result kept.
  const char* error = dlerror();
  if (error == nullptr) return QStringLiteral("unknown error");
  QString text = QString::fromLocal8Bit(error);
  const QString prefix = candidate + ": ";
  if (text.startsWith(prefix)) text.remove(0, prefix.size());
  if (is_system_search(candidate) && text.contains("No such file")) return "not found";
  return text;
}

QString not_found_message(const QStringList& candidates, const QStringList& reasons) {
  const QString name = QFileInfo(candidates.front()).fileName();
  QString text =
      QStringLiteral("VORMAPP could not load its expression library, %1.\n\nLooked for it at:")
          .arg(name);
  // The lists run in parallel: bind_library adds one reason for each candidate it passes over.
  for (qsizetype i = 0; i < candidates.size(); ++i) {
    text += QStringLiteral("\n%1 (%2)").arg(describe_candidate(candidates[i]), reasons[i]);
  }
  text += QStringLiteral("\n\nPut %1 beside VORMAPP, or name the file in %2, and click again.")
              .arg(name, QLatin1String(library_variable));
  return text;
}

QString missing_function_message(const QString& file, const QStringList& missing) {
  return QStringLiteral(
             "VORMAPP loaded the expression library %1, but it has no function %2.\n\n"
             "VORMAPP needs the library's ExpresA and ChkexprA.")
      .arg(file, missing.join(" and no function "));
}

// Resolves both functions, or reports which are missing and closes the file again.
LibraryBinding resolve_functions(void* handle, const QString& file) {
  LibraryBinding binding;
  binding.loaded_file = file;
  binding.expres = reinterpret_cast<ExpresAFunction>(dlsym(handle, "ExpresA"));
  binding.chkexpr = reinterpret_cast<ChkexprAFunction>(dlsym(handle, "ChkexprA"));
  if (binding.bound()) return binding;

  QStringList missing;
  if (binding.expres == nullptr) missing << "ExpresA";
  if (binding.chkexpr == nullptr) missing << "ChkexprA";
  binding.problem = missing_function_message(file, missing);
  // Once the file is closed, an address found in it may dangle, so a lone success is dropped too.
  binding.expres = nullptr;
  binding.chkexpr = nullptr;
  dlclose(handle);
  return binding;
}

}  // namespace

QStringList library_candidates(const QString& program_dir) {
  const QString chosen = qEnvironmentVariable(library_variable);
  // A chosen file replaces the whole list, with no fallback to the usual places; a variable set to
  // nothing counts as unset.
  if (!chosen.isEmpty()) return {chosen};
  const QDir dir(program_dir);
  // cleanPath folds the dots away: from /opt/app/bin the library is sought in /opt/app/lib.
  const QString lib = QStringLiteral("../lib/");
  return {QDir::cleanPath(dir.filePath(library_file_name)),
          QDir::cleanPath(dir.filePath(lib + library_file_name)),
          QDir::cleanPath(dir.filePath(lib + library_soname)),
          QString::fromLatin1(library_file_name), QString::fromLatin1(library_soname)};
}

LibraryBinding bind_library(const QString& program_dir) {
  const QStringList candidates = library_candidates(program_dir);
  QStringList reasons;
  for (const QString& candidate : candidates) {
    if (!is_system_search(candidate) && !QFileInfo::exists(candidate)) {
      reasons << QStringLiteral("no such file");
      continue;
    }
    // RTLD_NOW makes unresolved functions fail here, where the reason can be reported, instead of
    // at a later call.
    void* handle = dlopen(QFile::encodeName(candidate).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      reasons << last_loader_error(candidate);
      continue;
    }
    // The search ends here even if a function is missing. On success the handle is left open, as
    // the returned pointers need the library loaded.
    return resolve_functions(handle, candidate);
  }
  LibraryBinding failed;
  failed.problem = not_found_message(candidates, reasons);
  return failed;
}

}  // namespace vormapp
