// Which file imports which, read from the sources as the tools load them: TypeScript's `import`,
// `export … from` and `import()`, the `'/ui/…'` paths a page loads modules by, the check groups
// a test runs in a page (`chromiumChecks(page, 'staff')`, by `ui/testing/page-checks.ts`), and
// C++'s `#include`. A C++ header and the source of its name are one module, named by the source when
// there is one; a source is also reached through the header it includes first, which it implements.
import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';

export interface ModuleImports {
  /** Every source file's module, by its path from the project's root. */
  modules: ReadonlySet<string>;
  /** The modules each module loads in one step. */
  loads: ReadonlyMap<string, ReadonlySet<string>>;
  /**
   * The modules each module names in its imports: the ones it imports, and for a binding it
   * imports by name (`import { x }`, `const { x } = await load(…)`) the module that defines it,
   * followed through `export … from`.
   */
  names: ReadonlyMap<string, ReadonlySet<string>>;
}

const folders = ['ui', 'plugins', 'host', 'config', 'tools', 'demo', 'scripts'];
const skipped = new Set(['node_modules', 'build', 'fixture-dist']);
const typescript = /\.(ts|tsx|js|mjs)$/;
const cpp = /\.(cpp|hpp)$/;

/** An import of a module, with the bindings it names (none for a whole module). */
interface Binding {
  module: string;
  names: string[];
}

interface Parsed {
  bindings: Binding[];
  /** Each name the file passes on by `export … from`: the module and the name there. */
  passes: Map<string, { module: string; name: string }>;
  /** The header a C++ source includes first. */
  firstHeader?: string;
}

function sourceFiles(root: string, folder: string): string[] {
  return readdirSync(join(root, folder), { withFileTypes: true }).flatMap((entry) => {
    const path = `${folder}/${entry.name}`;
    if (entry.isDirectory()) return skipped.has(entry.name) ? [] : sourceFiles(root, path);
    return typescript.test(entry.name) || cpp.test(entry.name) ? [path] : [];
  });
}

/** Whether `path`, from the project's root, is a file. */
export const isFile = (root: string, path: string): boolean =>
  existsSync(join(root, path)) && statSync(join(root, path)).isFile();

/** The module of a C++ file: its source when there is one, else the header. */
function cppModule(root: string, path: string): string {
  const source = path.replace(/\.hpp$/, '.cpp');
  return isFile(root, source) ? source : path;
}

/** Comments would lend a file the imports of the example code they quote. */
const withoutComments = (text: string) => text.replace(/^\s*\/\*[\s\S]*?\*\//gm, '').replace(/(^|\s)\/\/.*$/gm, '$1');

function resolveTypeScript(root: string, from: string, specifier: string): string | undefined {
  const bare = specifier.replace(/\?.*$/, '');
  let base: string;
  if (bare.startsWith('/')) base = bare.slice(1);
  else if (bare.startsWith('.')) base = relative(root, join(root, dirname(from), bare));
  else return undefined;
  const candidates = [base, `${base}.ts`, `${base}.tsx`, `${base}/index.ts`, `${base}/index.tsx`];
  if (base.endsWith('.js')) candidates.push(base.replace(/\.js$/, '.ts'));
  return candidates.find((path) => isFile(root, path));
}

/** The names of a list of bindings, `a, b as c, type d` or `a: c, b`, as the module has them. */
const listed = (list: string) =>
  list
    .split(',')
    .map(
      (item) =>
        item
          .trim()
          .replace(/^type\s+/, '')
          .split(/\s+as\s+|\s*:\s*/)[0] ?? '',
    )
    .filter((name) => name !== '');

/** Each check group's module, as `ui/testing/page-checks.ts` names it for the pages. */
function checkGroups(root: string): Map<string, string> {
  const text = readFileSync(join(root, 'ui/testing/page-checks.ts'), 'utf8');
  return new Map(
    [...text.matchAll(/^\s*([\w-]+): '(\/ui\/[^']+)',?$/gm)].map(([, group = '', path = '']) => [group, path]),
  );
}

function parseTypeScript(root: string, file: string, text: string, groups: Map<string, string>): Parsed {
  const bindings: Binding[] = [];
  const passes = new Map<string, { module: string; name: string }>();
  const add = (specifier: string, names: string[] = []) => {
    const module = resolveTypeScript(root, file, specifier);
    if (module !== undefined) bindings.push({ module, names });
    return module;
  };
  for (const [, clause = '', specifier = ''] of text.matchAll(/\bimport\s+([^'";]*?)\s*\bfrom\s*['"]([^'"]+)['"]/g)) {
    const braces = /\{([^}]*)\}/.exec(clause)?.[1];
    const fallback = /^(?:type\s+)?([\w$]+)\s*(?:,|$)/.exec(clause)?.[1];
    add(specifier, [...(braces === undefined ? [] : listed(braces)), ...(fallback === undefined ? [] : ['default'])]);
  }
  for (const [, list = '', specifier = ''] of text.matchAll(
    /\bexport\s+(?:type\s+)?\{([^}]*)\}\s*from\s*['"]([^'"]+)['"]/g,
  )) {
    const module = add(specifier, listed(list));
    if (module === undefined) continue;
    for (const item of list.split(',')) {
      const [name = '', as = name] = item
        .trim()
        .replace(/^type\s+/, '')
        .split(/\s+as\s+/);
      if (name !== '') passes.set(as, { module, name });
    }
  }
  for (const [, specifier = ''] of text.matchAll(/\bexport\s+\*[^'";]*?from\s*['"]([^'"]+)['"]/g)) add(specifier);
  for (const [, specifier = ''] of text.matchAll(/\bimport\s*['"]([^'"]+)['"]/g)) add(specifier);
  for (const [, specifier = ''] of text.matchAll(/\bimport\(\s*['"]([^'"]+)['"]\s*\)/g)) add(specifier);
  for (const [, specifier = ''] of text.matchAll(/['"`](\/ui\/[^'"`]+)['"`]/g)) add(specifier);
  for (const [, group = ''] of text.matchAll(/\b\w+Checks\([^;'"]*?,\s*'([\w-]+)'\s*\)/g)) {
    const path = groups.get(group);
    if (path !== undefined) add(path);
  }
  // A page's module taken apart where it is loaded: `const { a, b } = await load<…>('/ui/…')`.
  const destructured = /\bconst\s*\{([^}]*)\}\s*=\s*await\s+(?:load\s*(?:<[^>]*>+)?|import)\(\s*['"]([^'"]+)['"]\s*\)/g;
  for (const [, list = '', specifier = ''] of text.matchAll(destructured)) add(specifier, listed(list));
  return { bindings, passes };
}

function parseCpp(root: string, file: string, text: string): Parsed {
  const headers = [...text.matchAll(/^\s*#include\s+"([^"]+)"/gm)]
    .map(([, header = '']) => [header, join(dirname(file), header)].find((path) => isFile(root, path)))
    .filter((path) => path !== undefined);
  const bindings = headers.map((header) => ({ module: cppModule(root, header), names: [] }));
  const first = file.endsWith('.cpp') ? headers[0] : undefined;
  return { bindings, passes: new Map(), ...(first === undefined ? {} : { firstHeader: cppModule(root, first) }) };
}

/** Reads every source file of the project's folders. */
export function readModuleImports(root: string): ModuleImports {
  const parsed = new Map<string, Parsed>();
  const groups = checkGroups(root);
  for (const file of folders.flatMap((folder) => sourceFiles(root, folder))) {
    const text = withoutComments(readFileSync(join(root, file), 'utf8'));
    const module = cpp.test(file) ? cppModule(root, file) : file;
    const found = cpp.test(file) ? parseCpp(root, file, text) : parseTypeScript(root, file, text, groups);
    const known = parsed.get(module);
    if (known === undefined) parsed.set(module, found);
    else {
      known.bindings.push(...found.bindings);
      if (found.firstHeader !== undefined) known.firstHeader = found.firstHeader;
    }
  }
  const loads = new Map<string, Set<string>>();
  for (const [module, { bindings }] of parsed)
    loads.set(module, new Set(bindings.map((binding) => binding.module).filter((next) => next !== module)));
  for (const [module, { firstHeader }] of parsed)
    if (firstHeader !== undefined && firstHeader !== module) loads.get(firstHeader)?.add(module);

  /** The module that defines a name a module exports, through its `export … from`. */
  const definer = (module: string, name: string, seen = new Set<string>()): string[] => {
    const pass = parsed.get(module)?.passes.get(name);
    if (pass === undefined || seen.has(module)) return [];
    seen.add(module);
    return [pass.module, ...definer(pass.module, pass.name, seen)];
  };
  const names = new Map<string, Set<string>>();
  for (const [module, { bindings }] of parsed) {
    const named = bindings.flatMap((binding) => [
      binding.module,
      ...binding.names.flatMap((name) => definer(binding.module, name)),
    ]);
    names.set(module, new Set(named.filter((next) => next !== module)));
  }
  return { modules: new Set(parsed.keys()), loads, names };
}

/** Every module a module reaches through what it loads, itself included. */
export function reachedFrom(graph: ModuleImports, start: string): Set<string> {
  const reached = new Set([start]);
  for (const module of reached) for (const next of graph.loads.get(module) ?? []) reached.add(next);
  return reached;
}
