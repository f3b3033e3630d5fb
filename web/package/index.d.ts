// Types of kova-player's plain API.

/** The largest drawing, in bytes, that is decoded or decompiled. */
export declare const FILE_LIMIT: 1024;
/** The largest drawing text, in bytes of UTF-8, that is compiled. */
export declare const TEXT_LIMIT: 1048576;

/** A drawing's bytes: a Uint8Array (a Node Buffer too), another ArrayBuffer view or an ArrayBuffer. */
export type DrawingBytes = Uint8Array | ArrayBufferView | ArrayBuffer;

/** The viewer's settings for a decode; an option out of its range is refused with a RangeError. */
export interface DecodeOptions {
  /** Target screen width before the orientation rule, 1 to 65535 (default 160). */
  width?: number;
  /** Target screen height before the orientation rule, 1 to 65535 (default 120). */
  height?: number;
  /** Portrait: the longer side upright, at most 240 x 320; landscape (the default) at most 320 x 240. */
  portrait?: boolean;
  /** Colour depth in bits per pixel: 1 (black and white), 2 (grey) or 6 (colour, the default). */
  depth?: 1 | 2 | 6;
  /** Requested frames per second, 0 to 30; 0 (the default) stands for 12. */
  fps?: number;
  /** Animation on (the default); off gives one frame. */
  animation?: boolean;
  /** The drawing's file name, for messages (default "drawing.kva"). */
  name?: string;
}

/** A rectangle of a frame, in frame pixels. */
export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** One frame: RGBA pixels for `new ImageData(data, width, height)`. */
export interface Frame {
  data: Uint8ClampedArray;
  width: number;
  height: number;
  /**
   * What changed from the frame before (frame 0: the whole frame); drawing the frames' rectangles
   * in order rebuilds each frame. An empty rectangle has no width or height; a rectangle may reach
   * past the frame's edges.
   */
  dirty: Rect;
}

export interface Decoded {
  /** The target screen after the orientation rule; frames are shown centred on it and cut to it. */
  screen: { width: number; height: number };
  /** The drawing's size fitted to the screen. */
  drawing: { width: number; height: number };
  /** Every frame's width (the surface's stride, a multiple of 8 at most) and height. */
  width: number;
  height: number;
  /** Bits per pixel of the frames: 1, 2 or 6. */
  depth: number;
  /** Frames per second in effect; 0 for a single frame. */
  frameRate: number;
  /** Milliseconds from one frame to the next while playing. */
  delay: number;
  /** The drawing uses animation (also when decoded with animation off, as one frame). */
  animated: boolean;
  /** 1 to 60 frames, played in order and from the first again. */
  frames: Frame[];
}

/** A fault of a drawing or of a text. */
export declare class KovaError extends Error {
  name: 'KovaError';
  /** too-large: over FILE_LIMIT (or TEXT_LIMIT); text: a compile fault; decode: no memory for the frames. */
  code: 'too-large' | 'text' | 'decode';
  /** For code "text": where the fault is, counted from 1 (0 when the fault has no place). */
  line?: number;
  column?: number;
  /** For code "text": the fault without its place. */
  reason?: string;
}

/** Every frame of a drawing for a target screen, as kova render and the viewer decode it. */
export declare function decode(bytes: DrawingBytes, options?: DecodeOptions): Promise<Decoded>;

/** A drawing's bytes from its text form (.kvt); a fault is a KovaError with its line and column. */
export declare function compile(text: string): Promise<Uint8Array>;

/** The text form of a drawing, and why it would not compile back to the same bytes, if it would not. */
export declare function decompile(bytes: DrawingBytes, options?: { name?: string }):
  Promise<{ text: string; warnings: string[] }>;
