// Markdown shown as elements: the parser's syntax tree is mapped to Preact elements one node
// at a time, so no text is ever taken as markup. Markup written into the text shows as it is
// written; links are handed to the caller (the host's opener) instead of navigating the page.
import { type Token, type Tokens, lexer } from 'marked';
import type { ComponentChildren, VNode } from 'preact';
import { useMemo } from 'preact/hooks';

/** What a link click does with the link's address. */
export type LinkHandler = (href: string) => void;

type Heading = 'h2' | 'h3' | 'h4' | 'h5' | 'h6';

// The overlay's own top level is one below the page's heading.
const headingTag = (depth: number): Heading => `h${Math.min(6, Math.max(2, depth + 1))}` as Heading;

function nodes(tokens: readonly Token[] | undefined, onLink: LinkHandler): ComponentChildren[] {
  return (tokens ?? []).map((token, key) => node(token, key, onLink));
}

function node(token: Token, key: number, onLink: LinkHandler): ComponentChildren {
  switch (token.type) {
    case 'heading': {
      const { depth, tokens } = token as Tokens.Heading;
      const Tag = headingTag(depth);
      return <Tag key={key}>{nodes(tokens, onLink)}</Tag>;
    }
    case 'paragraph':
      return <p key={key}>{nodes((token as Tokens.Paragraph).tokens, onLink)}</p>;
    case 'blockquote':
      return <blockquote key={key}>{nodes((token as Tokens.Blockquote).tokens, onLink)}</blockquote>;
    case 'list': {
      const { ordered, start, items } = token as Tokens.List;
      const children = items.map((item, i) => <li key={i}>{nodes(item.tokens, onLink)}</li>);
      return ordered ? (
        <ol key={key} start={typeof start === 'number' ? start : undefined}>
          {children}
        </ol>
      ) : (
        <ul key={key}>{children}</ul>
      );
    }
    case 'link': {
      const { href, tokens } = token as Tokens.Link;
      return (
        <a
          key={key}
          href={href}
          target="_blank"
          rel="noreferrer"
          onClick={(event) => {
            // The page stays; the address goes to the system's browser.
            event.preventDefault();
            onLink(href);
          }}
        >
          {nodes(tokens, onLink)}
        </a>
      );
    }
    case 'strong':
      return <strong key={key}>{nodes((token as Tokens.Strong).tokens, onLink)}</strong>;
    case 'em':
      return <em key={key}>{nodes((token as Tokens.Em).tokens, onLink)}</em>;
    case 'del':
      return <del key={key}>{nodes((token as Tokens.Del).tokens, onLink)}</del>;
    case 'codespan':
      return <code key={key}>{(token as Tokens.Codespan).text}</code>;
    case 'code':
      return <pre key={key}>{(token as Tokens.Code).text}</pre>;
    case 'br':
      return <br key={key} />;
    case 'hr':
      return <hr key={key} />;
    case 'space':
      return null;
    case 'text': {
      // A tight list item's text holds its inline nodes; plain text is shown as it stands.
      const { tokens, text } = token as Tokens.Text;
      return tokens !== undefined ? nodes(tokens, onLink) : text;
    }
    default:
      // Markup, escapes, tables and anything else: the text as written.
      return 'text' in token && typeof token.text === 'string' ? token.text : token.raw;
  }
}

/** The elements of a Markdown text. */
export function markdownNodes(text: string, onLink: LinkHandler): ComponentChildren[] {
  return nodes(lexer(text), onLink);
}

export interface MarkdownProps {
  readonly text: string;
  readonly onLink: LinkHandler;
  readonly class?: string;
}

export function Markdown({ text, onLink, class: className }: MarkdownProps): VNode {
  const children = useMemo(() => markdownNodes(text, onLink), [text, onLink]);
  return <div class={className}>{children}</div>;
}
