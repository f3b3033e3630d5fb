export const KovaPlayer = undefined;
