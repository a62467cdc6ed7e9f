// The demo pieces that ship with the player, in the order of its demo menu.
import type { DemoSource } from './source';
import { buttonAccordionDemo } from './button-accordion-demo';
import { odeToJoy } from './ode-to-joy';
import { pianoAccordionDemo } from './piano-accordion-demo';

export const demos: readonly DemoSource[] = [buttonAccordionDemo, pianoAccordionDemo, odeToJoy];
