import type { ComponentChildren, VNode } from 'preact';
import { describe, expect, it } from 'vitest';

import { soundLicenceText } from '../audio/sound-licence';
import { markdownNodes } from './markdown';

/** An element tree as [tag, ...children], its text as strings; nothing else of it. */
type Shape = string | [string, ...Shape[]];

function shape(children: ComponentChildren): Shape[] {
  const list = Array.isArray(children) ? children.flat(Infinity) : [children];
  const out: Shape[] = [];
  for (const child of list as ComponentChildren[]) {
    if (child === null || child === undefined || typeof child === 'boolean') continue;
    if (typeof child === 'string' || typeof child === 'number') {
      const last = out.at(-1);
      if (typeof last === 'string') out[out.length - 1] = last + String(child);
      else out.push(String(child));
      continue;
    }
    const vnode = child as VNode<{ children?: ComponentChildren }>;
    out.push([String(vnode.type), ...shape(vnode.props.children)]);
  }
  return out;
}

const noLinks = () => undefined;

/** Every element of a tree, depth first. */
function* elements(children: ComponentChildren): Generator<VNode<Record<string, unknown>>> {
  const list = Array.isArray(children) ? children.flat(Infinity) : [children];
  for (const child of list as ComponentChildren[]) {
    if (child === null || typeof child !== 'object') continue;
    const vnode = child as VNode<Record<string, unknown>>;
    yield vnode;
    yield* elements(vnode.props.children);
  }
}

describe('Markdown as elements', () => {
  it.each<[string, string, Shape[]]>([
    [
      'headings by depth, one below the page',
      '# One\n\n## Two\n\n### Three',
      [
        ['h2', 'One'],
        ['h3', 'Two'],
        ['h4', 'Three'],
      ],
    ],
    [
      'paragraphs with a hard break',
      'first  \nline\n\nsecond',
      [
        ['p', 'first', ['br'], 'line'],
        ['p', 'second'],
      ],
    ],
    ['a list', '- a\n- b', [['ul', ['li', 'a'], ['li', 'b']]]],
    ['an ordered list', '3. c\n4. d', [['ol', ['li', 'c'], ['li', 'd']]]],
    ['a quote with a list', '> said\n>\n> - x', [['blockquote', ['p', 'said'], ['ul', ['li', 'x']]]]],
    ['emphasis and code', '*e* **s** `c`', [['p', ['em', 'e'], ' ', ['strong', 's'], ' ', ['code', 'c']]]],
    [
      'a link and a bare address',
      '[site](https://a.example/) or http://b.example',
      [['p', ['a', 'site'], ' or ', ['a', 'http://b.example']]],
    ],
    [
      'markup as written, never as elements',
      'a <img src=x onerror=alert(1)> b\n\n<script>alert(1)</script>',
      [['p', 'a <img src=x onerror=alert(1)> b'], '<script>alert(1)</script>'],
    ],
  ])('%s', (_name, text, wanted) => {
    expect(shape(markdownNodes(text, noLinks))).toEqual(wanted);
  });

  it('starts an ordered list at its first number', () => {
    const [list] = [...elements(markdownNodes('3. c\n4. d', noLinks))];
    expect(list?.props.start).toBe(3);
  });

  it('hands a clicked link to the opener and keeps the page where it is', () => {
    const opened: string[] = [];
    const link = [
      ...elements(markdownNodes('see [the site](https://a.example/x?y=1&z=2)', (href) => opened.push(href))),
    ].find((e) => e.type === 'a')!;
    let prevented = false;
    (link.props.onClick as (event: { preventDefault(): void }) => void)({ preventDefault: () => (prevented = true) });
    expect(opened).toEqual(['https://a.example/x?y=1&z=2']);
    expect(prevented).toBe(true);
    expect(link.props).toMatchObject({ href: 'https://a.example/x?y=1&z=2', target: '_blank', rel: 'noreferrer' });
  });

  it("shows the recordings' licence with its headings, quote, list and link, and no Markdown signs", () => {
    const shown = shape(markdownNodes(soundLicenceText, noLinks));
    expect(
      shown.filter((n) => Array.isArray(n) && /^h\d$/.test(n[0])).map((n) => (n as Shape[]).slice(1).join('')),
    ).toEqual(['Accordion sounds', 'Credits', 'Licence']);
    const all = [...elements(markdownNodes(soundLicenceText, noLinks))];
    expect(all.filter((e) => e.type === 'li')).toHaveLength(13);
    expect(all.filter((e) => e.type === 'a').map((e) => e.props.href)).toEqual([
      'mailto:getfrank@gmail.com',
      'http://www.ethanwiner.com',
    ]);
    const text = JSON.stringify(shown);
    expect(text).not.toMatch(/(^|",")(#|>|- )/);
    expect(text).toContain('Copyright © 2000-2002, 2008 Frank Wen');
  });
});
