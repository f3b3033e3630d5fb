// Types of kova-player/element: the <kova-player> element.
import type { Decoded } from './index.js';

/** What the error event and the error property say. */
export interface KovaPlayerError {
  message: string;
  /** options: an attribute out of its range; read: src could not be fetched; too-large, text, decode: as KovaError. */
  code: 'options' | 'read' | 'too-large' | 'text' | 'decode';
  line?: number;
  column?: number;
  reason?: string;
}

export interface KovaPlayerLoadDetail {
  frames: number;
  frameRate: number;
  delay: number;
  animated: boolean;
  screen: { width: number; height: number };
  drawing: { width: number; height: number };
}

/**
 * <kova-player src="x.kva" width="160" height="120" portrait depth="6" fps="0" animation="on"
 * paused play zoom="2">: plays a drawing on a canvas of the target screen, looping, at the
 * drawing's timing. Attributes: src (fetched), width and height (1 to 65535, before the
 * orientation rule; default 160 x 120), portrait, depth (1, 2 or 6 bits per pixel; default 6),
 * fps (0 to 30, 0 for 12), animation (on or off), paused, play (play even when the reader prefers
 * reduced motion), zoom (1 to 16 CSS pixels a drawing pixel, whole device pixels). A change of
 * src, the size, portrait, depth, fps or animation decodes again.
 * Events: load (detail KovaPlayerLoadDetail), error (detail KovaPlayerError), frame (detail { frame }).
 */
export declare class KovaPlayer extends HTMLElement {
  src: string;
  /** The drawing's bytes; setting them decodes them instead of src. */
  bytes: Uint8Array | null;
  /** A drawing text; setting it compiles and decodes it instead of src. */
  text: string;
  paused: boolean;
  /** The frame shown, 0 to frameCount - 1. */
  frame: number;
  readonly frameCount: number;
  readonly playing: boolean;
  /**
   * The last decode as decode() gives it, or null. Setting it shows frames decoded elsewhere as
   * they are (frames may be empty: the screen alone); the decode's attributes then change
   * nothing until src, bytes or text is set again.
   */
  decoded: Decoded | null;
  readonly error: KovaPlayerError | null;
  /** Plays, also when the reader prefers reduced motion. */
  play(): void;
  pause(): void;
  /** Pauses and moves by frames (back for a negative number). */
  step(by?: number): void;
  addEventListener<K extends keyof KovaPlayerEventMap>(type: K,
    listener: (this: KovaPlayer, event: KovaPlayerEventMap[K]) => unknown,
    options?: boolean | AddEventListenerOptions): void;
  addEventListener(type: string, listener: EventListenerOrEventListenerObject,
    options?: boolean | AddEventListenerOptions): void;
}

export interface KovaPlayerEventMap {
  load: CustomEvent<KovaPlayerLoadDetail>;
  error: CustomEvent<KovaPlayerError>;
  frame: CustomEvent<{ frame: number }>;
}


declare global {
  interface HTMLElementTagNameMap {
    'kova-player': KovaPlayer;
  }
}
