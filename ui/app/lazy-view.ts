// A component whose module is loaded when it is first drawn, so that the start script holds
// only what the first screen shows. Until the module is in, it draws nothing; a load that
// failed is tried again at the next drawing.
import { type ComponentType, type VNode, h } from 'preact';
import { useEffect, useReducer } from 'preact/hooks';

export interface LazyView<P> {
  readonly View: (props: P) => VNode<P> | null;
  /** Starts loading the module (once); settles when the component is ready to draw. */
  load(): Promise<unknown>;
}

export function lazyView<P extends object>(loadComponent: () => Promise<ComponentType<P>>): LazyView<P> {
  let loaded: ComponentType<P> | undefined;
  let loading: Promise<ComponentType<P>> | undefined;
  const load = (): Promise<ComponentType<P>> =>
    (loading ??= loadComponent().then(
      (component) => (loaded = component),
      (error: unknown) => {
        loading = undefined;
        throw error;
      },
    ));

  function View(props: P): VNode<P> | null {
    const [, drawAgain] = useReducer((n: number) => n + 1, 0);
    // Asked for while drawing, so the fetch is not held back until after the next frame.
    const pending = loaded === undefined ? load() : undefined;
    useEffect(() => {
      let live = true;
      pending?.then(
        () => live && drawAgain(undefined),
        () => undefined,
      );
      return () => {
        live = false;
      };
    }, [pending]);
    return loaded === undefined ? null : h(loaded, props);
  }

  return { View, load };
}
